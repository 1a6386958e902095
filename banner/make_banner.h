// The one way a banner is made, for both programs: the settings, the pictures and a progress
// callback in; the banner's file out, within its size budget when the settings name one.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "banner/banner_composer.h"
#include "banner/banner_settings.h"
#include "banner/budget_search.h"
#include "banner/drawn_frames.h"
#include "platform/stream.h"

namespace zazav {

// A banner MakeBanner made.
struct TMadeBanner {
  int Frames = 0;
  // The file's size, and the file when it was not written to an output. 0 and empty when the
  // budget cannot be met.
  int64_t Size = 0;
  std::vector<uint8_t> Bytes;
  // Under a budget: even the smallest setting gives a larger file; nothing was written.
  bool BudgetMissed = false;
  // What the banner was made with: under a budget the search's choice (its Bytes moved into the
  // fields above), else the settings' colours and the rest as given.
  TBannerBudgetResult Choice;
};

// Makes the banner of count pictures with settings (as ComposeBanner does); with settings.MaxBytes
// above 0 and a file larger than that, the best-looking banner that fits
// (ComposeBannerWithinBudget), or, when none does, nothing (BudgetMissed). The file is written to
// output when given (under a budget once it is known to fit), else returned in Bytes. With drawn
// (complete, made for these settings' size, fit and background by DrawFramesForEach) the frames
// are taken from there and the pictures are not read: the same bytes.
TMadeBanner MakeBanner(const TBannerSettings& settings, int count,
                       const TBannerPictureSource& pictures,
                       const TBannerProgressEvent& progress = {}, TStream* output = nullptr,
                       TDrawnFrames* drawn = nullptr);

}  // namespace zazav
