// A banner frame's own palette, and the frames as drawn that a size-budget search keeps between
// its attempts, with the palettes already made for them.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/bitmap.h"
#include "platform/palette.h"

namespace zazav {

// The frame's own palette of `colors` colours, optimized for the work bitmap's pixels alone, then
// refined by `refinement` rounds of k-means.
HPALETTE FramePalette(TBitmap& work, int colors, int refinement = 0);

// The work bitmap of every frame as drawn, before its reduction: a budget search keeps them so
// that its later attempts neither read nor draw the pictures again.
struct TDrawnFrames {
  std::vector<std::unique_ptr<TBitmap>> frames;  // one per frame
  bool complete = false;                         // every frame is in: draw from here
  // Frame palettes already made, by frame, colour count and refinement: the search asks for the
  // same ones again and again. Workers share it.
  std::map<std::tuple<int, int, int>, HPALETTE> palettes;
  std::mutex lock;

  // FramePalette of `frame` (drawn in `work`) for that colour count and refinement, made once.
  HPALETTE Palette(TBitmap& work, int frame, int colors, int refinement);
};

}  // namespace zazav
