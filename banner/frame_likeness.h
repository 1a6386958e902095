// How alike a reduced banner frame looks to the picture drawn for it: what the size-budget search
// weighs its choices by.
#pragma once

#include <cstdint>
#include <vector>

#include "banner/indexed_frame.h"
#include "platform/bitmap.h"

namespace zazav {

// The luma of a 24-bit bitmap (a drawn frame), row by row, (77 R + 150 G + 29 B) / 256.
std::vector<uint8_t> FrameLuma(const TBitmap& bitmap);

// The mean structural similarity (SSIM) of an indexed frame's luma to `luma` (FrameLuma of the
// drawn frame), over 8 x 8 windows every 4 pixels each way, 0 to 1: a quick measure of how alike
// they look, which punishes noise and lost edges more than a slight shift of colour. 0 for a
// frame under 8 pixels a side or a luma of another size.
double FrameSimilarity(const std::vector<uint8_t>& luma, const TIndexedFrame& frame);

}  // namespace zazav
