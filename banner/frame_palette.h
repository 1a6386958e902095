// A banner frame's own palette: the colours its drawn frame is reduced to.
#pragma once

#include "banner/banner_settings.h"
#include "banner/drawn_frame.h"
#include "platform/palette.h"

namespace zazav {

// The frame's own palette of `colors` colours, optimized for its drawn pixels alone, then moved
// toward them by `refinement` rounds of k-means: by an octree and k-means in RGB, or, with
// bpLab, cut and moved in CIELAB (BuildLabPalette).
HPALETTE FramePalette(const TDrawnFrame& frame, int colors, int refinement = 0,
                      TBannerPalette kind = TBannerPalette::bpOctree);

}  // namespace zazav
