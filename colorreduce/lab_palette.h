// A palette chosen as the eye tells colours apart: for a few colours, a picture's distinct hues
// (a product's red beside grey metal) each keep an entry of their own instead of being averaged
// into a muddy mean by counts of pixels.
#pragma once

#include "platform/bitmap.h"
#include "platform/palette.h"

namespace zazav {

// A palette of `colors` entries (1 to 256) for the bitmap (converted in place to 24 bits). Pixels
// are grouped by their top 5 bits per component (each group with the exact sums of its pixels) and
// placed in CIELAB; the set of groups is cut in two, again and again, where the colour spread is
// largest (the box whose pixels lie farthest from their mean colour, at the cut along its widest
// axis that leaves the least spread), until there are `colors` boxes; then `passes` rounds of
// k-means in CIELAB move each entry to the mean of the pixels nearest to it. Each entry is the
// mean sRGB colour of its pixels, which is what a viewer sees of them at a little distance.
// Entries beyond the distinct colours of the bitmap are black.
HPALETTE BuildLabPalette(TBitmap& bitmap, int colors, int passes);

}  // namespace zazav
