// The frames as drawn that a size-budget search keeps between its attempts, with the palettes
// already made for them.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "banner/banner_composer.h"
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

// Every frame of count pictures drawn as each of several settings says (their size, fit and
// background), as the composer draws them (an undrawable picture repeats the frame before it,
// black for the first): one complete TDrawnFrames per settings, for MakeBanner. Each picture is
// yielded once, drawn for every settings and released, on up to `threads` workers (0: one per
// hardware thread), so that only a few pictures are held at a time; a source that yields pictures
// decoded (PictureFileSource with holdDecodedBytes) has each decoded once for all of them. The
// first failure in picture order passes on.
std::vector<std::unique_ptr<TDrawnFrames>> DrawFramesForEach(
    int count, const TBannerPictureSource& pictures, const std::vector<TBannerSettings>& settings,
    int threads);

}  // namespace zazav
