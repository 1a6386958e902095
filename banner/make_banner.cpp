/*
 * Makes a banner in one of two ways, after checking the settings and any drawn frames. With no
 * budget (MaxBytes at or below 0) it composes once, reporting each frame, and streams to output or
 * keeps the bytes. With a budget it hands the search to ComposeBannerWithinBudget, then writes the
 * fitting file or records a miss.
 */
#include "banner/make_banner.h"

#include <utility>

#include "platform/exceptions.h"

namespace zazav {

TMadeBanner MakeBanner(const TBannerSettings& settings, int count,
                       const TBannerPictureSource& pictures, const TBannerProgressEvent& progress,
                       TStream* output, TDrawnFrames* drawn) {
  CheckBannerSettings(count, settings);
  // Complete drawn frames must match count exactly: 12 drawn frames for a count of 10 are refused
  // before any composing.
  if (drawn != nullptr && drawn->complete && drawn->frames.size() != static_cast<size_t>(count)) {
    throw EInvalidGraphicOperation("Drawn frames of another banner");
  }
  TMadeBanner made;
  if (settings.MaxBytes <= 0) {
    // Progress starts at 0 of count, then reports index + 1 per frame, so frame 0 shows as 1 done.
    if (progress) progress(TBannerProgress{0, 0, count, nullptr});
    const TBannerFrameEvent onFrame = [&](int index, int frames, const TIndexedFrame& frame) {
      if (progress) progress(TBannerProgress{0, index + 1, frames, &frame});
    };
    TComposedBanner banner =
        ComposeWithDrawnFrames(count, pictures, settings, onFrame, output, drawn);
    made.Frames = banner.Frames;
    made.Size = banner.Size;
    made.Bytes = std::move(banner.Bytes);
    made.Choice.Settings = settings;
    // One compose is the only attempt, so its size is also the smallest.
    made.Choice.SmallestSize = banner.Size;
    made.Choice.Attempts = 1;
    return made;
  }
  TBannerBudgetResult fitted =
      ComposeBannerWithinBudget(count, pictures, settings, progress, drawn);
  made.Frames = fitted.Frames;
  // An empty file from the search means no setting fit; Size is then 0.
  made.BudgetMissed = fitted.Bytes.empty();
  made.Size = static_cast<int64_t>(fitted.Bytes.size());
  if (output != nullptr) {
    output->WriteBuffer(fitted.Bytes.data(), fitted.Bytes.size());
  } else {
    made.Bytes = std::move(fitted.Bytes);
  }
  // Leaves Choice's Bytes empty whether or not they were moved, since the file lives in made or in
  // output.
  fitted.Bytes.clear();
  made.Choice = std::move(fitted);
  return made;
}

}  // namespace zazav
