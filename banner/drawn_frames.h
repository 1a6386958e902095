// The frames as drawn that a size-budget search keeps between its attempts, with the palettes
// already made for them.
#pragma once

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "banner/drawn_frame.h"
#include "platform/palette.h"

namespace zazav {

// Every frame as drawn, before its reduction: a search keeps them so that its later attempts
// neither read nor draw the pictures again.
struct TDrawnFrames {
  std::vector<TDrawnFrame> frames;  // one per frame
  bool complete = false;            // every frame is in: draw from here
  // What each frame's palettes are made of once complete: the frame itself, or for a large frame
  // an evenly spread subset of its pixels (PaletteSource), which gives nearly the same palette in
  // a fraction of the time. Empty: the frames themselves.
  std::vector<TDrawnFrame> paletteSources;
  // Frame palettes already made, by frame, colour count and refinement: the search asks for the
  // same ones again and again. Workers share it.
  std::map<std::tuple<int, int, int>, HPALETTE> palettes;
  std::mutex lock;

  // FramePalette of frame `index` (of its palette source) for that colour count and refinement,
  // made once.
  HPALETTE Palette(int index, int colors, int refinement);
};

// The pixels a palette of frame is made of: the frame itself when it has at most maxPixels
// pixels, else every n-th pixel of every n-th row, n the least that leaves at most maxPixels.
TDrawnFrame PaletteSource(const TDrawnFrame& frame, int maxPixels);

}  // namespace zazav
