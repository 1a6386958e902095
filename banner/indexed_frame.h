// The frame a banner file holds: a drawn frame reduced to its palette's indices, with Floyd–
// Steinberg error diffusion, and optionally moved toward strings the LZW coder already knows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "banner/drawn_frame.h"
#include "platform/palette.h"

namespace zazav {

// A frame of palette indices: Width × Height bytes, rows top to bottom without padding, each below
// the size of Colors.
struct TIndexedFrame {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
  std::vector<TPaletteEntry> Colors;  // the frame's colour table
};

// How drawn frames become indexed frames (the TBannerSettings fields of the same names).
struct TReduction {
  int Dither = kMaxBannerDither;  // percent of full Floyd–Steinberg
  int Lossy = 0;                  // lossy LZW distance, 0: exact
  // Full diffusion, exact coding and no refined palette: a frame reduced alone goes the way every
  // banner frame went first (ReduceBitmapColors onto its palette).
  bool Plain = true;
};

// The frames (1 to kMaxDitherChains, one size) reduced onto their palettes, side by side, each
// keeping colors[i] colours of its palette. A palette may have fewer entries: the rest of the
// colour table is black.
std::vector<TIndexedFrame> ReduceFrames(std::span<const TDrawnFrame> frames,
                                        std::span<const HPALETTE> palettes,
                                        std::span<const int> colors, const TReduction& reduction);

}  // namespace zazav
