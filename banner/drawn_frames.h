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
  // Frame palettes already made, by frame, colour count and refinement: the search asks for the
  // same ones again and again. Workers share it.
  std::map<std::tuple<int, int, int>, HPALETTE> palettes;
  std::mutex lock;

  // FramePalette of frame `index` for that colour count and refinement, made once.
  HPALETTE Palette(int index, int colors, int refinement);
};

}  // namespace zazav
