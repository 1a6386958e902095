// How alike a reduced banner frame looks to the picture drawn for it: what the size-budget search
// weighs its choices by.
#pragma once

#include <cstdint>
#include <span>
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

// What a frame is measured against: the drawn frame's luma, and the colour of each whole 2 x 2
// block of it (the mean of its sRGB levels, which averages the finest dither away as the eye does
// at a little distance, and still sees a texture's colours) in CIELAB (D65 white), L, a, b one
// after another, blocks row by row.
struct TFrameReference {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Luma;
  std::vector<float> BlockColours;
};
TFrameReference FrameReference(const TBitmap& drawn);

// The mean CIE76 colour difference between the 2 x 2 blocks of an indexed frame and those of the
// reference: 0 for the same colours, about 2.3 where a viewer just sees a difference, tens for
// another hue. 0 for a frame of another size or under 2 pixels a side.
double FrameColourError(const TFrameReference& reference, const TIndexedFrame& frame);

// A colour difference this large halves a frame's likeness: a hue turned into another (a red
// turned brown, about 30) costs more than half of it, a difference just seen (2.3) a tenth.
inline constexpr double kLikenessColourScale = 20;

// How alike a frame looks to the reference, 0 to 1: its luma similarity (FrameSimilarity) taken
// down by its colour error, similarity / (1 + error / kLikenessColourScale), so that a hue the
// eye sees as another (a red turned brownish, a face turned grey) costs a frame as much as lost
// structure does, and a slight shift little.
double FrameLikeness(const TFrameReference& reference, const TIndexedFrame& frame);

// A banner's likeness from its frames': the mean and the worst frame. The search weighs both alike
// (Score), so that no frame is given up for the others.
struct TBannerLikeness {
  double Mean = 0, Worst = 0;
  double Score() const { return (Mean + Worst) / 2; }
};
TBannerLikeness BannerLikeness(std::span<const double> frames);

}  // namespace zazav
