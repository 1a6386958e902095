// Lossy LZW: pixels nudged toward the strings an LZW table already holds, so that the codes
// grow longer and fewer. The result is still plain GIF image data: the pixels themselves change,
// and the exact compressor (TLZWEncoder) codes them, so that every decoder shows what the frame
// holds.
#pragma once

#include <cstdint>
#include <span>

#include "platform/palette.h"

namespace zazav {

// The largest lossy distance accepted: a distance this large lets nearly any colour stand for
// any other within a string.
inline constexpr int kMaxLossyDistance = 255;

// Rewrites pixels (one frame's pixel buffer, in the order the compressor reads it: rows top to
// bottom without gaps) as an LZW coder would see it that, when the next pixel does not extend
// its present string, extends it anyway with the table's string whose last pixel has the colour
// nearest to it, as long as that colour lies within `distance` (Euclidean, RGB levels) of the
// pixel's own colour plus the error carried along the string (three quarters of the difference
// between what was wanted and what was taken, pixel after pixel; a string that ends drops its
// error). A string whose exact next pixel is in the table is always free to take it. The table
// follows the compressor's rules for `pixelBits` (new strings, clear codes, and where a new table
// starts), so the compressor finds every string the rewrite chose and codes it as one code.
// colors are the frame's colour table; pixels must be below its size. Distance 0 changes nothing.
void MakeLossyLZWPixels(std::span<uint8_t> pixels, std::span<const TPaletteEntry> colors,
                        int pixelBits, int distance);

}  // namespace zazav
