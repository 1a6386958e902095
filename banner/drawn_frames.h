// What the size-budget search shares with the composer: the frames as drawn, kept between its
// attempts, and the composition that fills them or draws from them.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "banner/banner_composer.h"
#include "platform/bitmap.h"
#include "platform/palette.h"

namespace zazav {

// The work bitmap of every frame as drawn, before its reduction: a budget search keeps them so
// that its later attempts neither read nor draw the pictures again.
struct TDrawnFrames {
  std::vector<std::unique_ptr<TBitmap>> frames;  // one per frame
  bool complete = false;                         // every frame is in: draw from here
  // Frame palettes already made, by frame, colour count and refinement: the search asks for the
  // same ones again and again. Workers share it.
  std::map<std::tuple<int, int, int>, HPALETTE> palettes;
  std::mutex lock;

  // The palette of `frame` (drawn in `work`) for that colour count and refinement, made once.
  HPALETTE Palette(TBitmap& work, int frame, int colors, int refinement);
};

// ComposeBanner's checks of its arguments: EInvalidGraphicOperation unless count pictures with
// settings make a banner.
void CheckComposeArguments(int count, const TBannerSettings& settings);

// ComposeBanner once the arguments are checked. With drawn, the drawn work bitmaps are kept there,
// or, once it is complete, taken from there.
std::unique_ptr<TGIFImage> ComposeWithDrawnFrames(int count, const TBannerPictureSource& pictures,
                                                  const TBannerSettings& settings,
                                                  const TBannerFrameEvent& onFrame, TStream* output,
                                                  TDrawnFrames* drawn);

}  // namespace zazav
