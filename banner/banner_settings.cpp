/*
 * Validates a banner's picture count and settings before composing, and picks each frame's delay
 * and colour count from the per-frame lists. ComposeBanner runs CheckBannerSettings before any
 * frame is made, so the composer can rely on every value being within range. BannerFrameColors is
 * then asked per frame index while palettes are built, and BannerFrameDelay answers the same way
 * for delays; each falls back to the single setting when its list is empty.
 */
#include "banner/banner_settings.h"

#include <algorithm>
#include <string>

#include "banner/ad_targets.h"
#include "platform/exceptions.h"

namespace zazav {

// Checks run in this order and the first one that fails throws EInvalidGraphicOperation, whose
// message names the bad value and its allowed range.
void CheckBannerSettings(int count, const TBannerSettings& s) {
  if (count < 1) throw EInvalidGraphicOperation("No pictures to compose");
  if (count > kMaxBannerImages) {
    throw EInvalidGraphicOperation("Too many pictures: " + std::to_string(count) +
                                   " (a banner holds at most " + std::to_string(kMaxBannerImages) +
                                   ")");
  }
  // A size outside the side bounds still passes when it is one of the ad target sizes.
  if (!IsBannerSize(s.Width, s.Height)) {
    throw EInvalidGraphicOperation("Invalid banner size " + std::to_string(s.Width) + " x " +
                                   std::to_string(s.Height) + " (each side " +
                                   std::to_string(kMinBannerSide) + " to " +
                                   std::to_string(kMaxBannerSide) + ", or an ad size)");
  }
  if (s.DelayTenths < kMinBannerDelay || s.DelayTenths > kMaxBannerDelay) {
    throw EInvalidGraphicOperation("Invalid frame delay " + std::to_string(s.DelayTenths) + " (" +
                                   std::to_string(kMinBannerDelay) + " to " +
                                   std::to_string(kMaxBannerDelay) + " tenths of a second)");
  }
  // Zero is allowed: the composer then takes the hardware's concurrency, clamped to the frame
  // count.
  if (s.Threads < 0 || s.Threads > kMaxBannerThreads) {
    throw EInvalidGraphicOperation("Invalid thread count " + std::to_string(s.Threads));
  }
  if (s.Fit != TBannerFit::bfStretch && s.Fit != TBannerFit::bfContain &&
      s.Fit != TBannerFit::bfCover) {
    throw EInvalidGraphicOperation("Invalid fit");
  }
  if (s.Background > 0xFFFFFF) throw EInvalidGraphicOperation("Invalid background colour");
  // Only the list's length is bounded, not its match with count: entries past the last frame are
  // never read, and a shorter list repeats its last entry.
  if (s.FrameDelays.size() > static_cast<size_t>(kMaxBannerImages)) {
    throw EInvalidGraphicOperation("Too many frame delays: " +
                                   std::to_string(s.FrameDelays.size()));
  }
  for (int delay : s.FrameDelays) {
    if (delay < kMinBannerDelay || delay > kMaxBannerDelay) {
      throw EInvalidGraphicOperation("Invalid frame delay " + std::to_string(delay) + " (" +
                                     std::to_string(kMinBannerDelay) + " to " +
                                     std::to_string(kMaxBannerDelay) + " tenths of a second)");
    }
  }
  if (s.LoopCount < 0 || s.LoopCount > kMaxBannerLoopCount) {
    throw EInvalidGraphicOperation("Invalid loop count " + std::to_string(s.LoopCount));
  }
  // One check serves both the overall colour count and every per-frame count, so all use the same
  // range.
  const auto checkColors = [](int colors) {
    if (colors < kMinBannerColors || colors > kMaxBannerColors) {
      throw EInvalidGraphicOperation("Invalid colour count " + std::to_string(colors) + " (" +
                                     std::to_string(kMinBannerColors) + " to " +
                                     std::to_string(kMaxBannerColors) + ")");
    }
  };
  checkColors(s.Colors);
  if (s.FrameColors.size() > static_cast<size_t>(kMaxBannerImages)) {
    throw EInvalidGraphicOperation("Too many frame colour counts: " +
                                   std::to_string(s.FrameColors.size()));
  }
  for (int colors : s.FrameColors) checkColors(colors);
  if (s.Dither < 0 || s.Dither > kMaxBannerDither) {
    throw EInvalidGraphicOperation("Invalid dither strength " + std::to_string(s.Dither) +
                                   " (0 to " + std::to_string(kMaxBannerDither) + ")");
  }
  if (s.Lossy < 0 || s.Lossy > kMaxBannerLossy) {
    throw EInvalidGraphicOperation("Invalid lossy distance " + std::to_string(s.Lossy) + " (0 to " +
                                   std::to_string(kMaxBannerLossy) + ")");
  }
  if (s.PaletteRefinement < 0 || s.PaletteRefinement > kMaxBannerRefinement) {
    throw EInvalidGraphicOperation("Invalid palette refinement " +
                                   std::to_string(s.PaletteRefinement) + " (0 to " +
                                   std::to_string(kMaxBannerRefinement) + ")");
  }
  if (s.MaxBytes < 0 || s.MaxBytes > kMaxBannerBytes) {
    throw EInvalidGraphicOperation("Invalid size budget " + std::to_string(s.MaxBytes) +
                                   " bytes (0 to " + std::to_string(kMaxBannerBytes) + ")");
  }
}

bool IsBannerSize(int width, int height) {
  // Both sides must be in range for the free-size case; for example 50 x 5000 fails it when 5000
  // is over kMaxBannerSide, unless IsAdTargetSize accepts it.
  const auto side = [](int v) { return v >= kMinBannerSide && v <= kMaxBannerSide; };
  return (side(width) && side(height)) || IsAdTargetSize(width, height);
}

int BannerFrameDelay(const TBannerSettings& settings, int index) {
  // Without per-frame delays every frame uses DelayTenths.
  if (settings.FrameDelays.empty()) return settings.DelayTenths;
  const size_t last = settings.FrameDelays.size() - 1;
  // The index is clamped at both ends: with FrameDelays {5, 8}, index 3 gives 8 (the last entry)
  // and index -1 gives 5.
  return settings.FrameDelays[std::min(static_cast<size_t>(std::max(index, 0)), last)];
}

int BannerFrameColors(const TBannerSettings& settings, int index) {
  if (settings.FrameColors.empty()) return settings.Colors;
  const size_t last = settings.FrameColors.size() - 1;
  // Same clamping as the delays: with FrameColors {64, 32}, frames 1 and up get 32 colours.
  return settings.FrameColors[std::min(static_cast<size_t>(std::max(index, 0)), last)];
}

}  // namespace zazav
