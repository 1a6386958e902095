// The settings of a banner, with their defaults and ranges: the one place both programs take
// them from. The command line fills them from its options, the windows from their fields and the
// settings file.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/color.h"

namespace zazav {

inline constexpr int kMaxBannerImages = 40;
// Each side of a banner; the ad sizes the targets list (ad_targets.h) are taken besides, even
// where a side lies outside this range (320 x 50, 300 x 1050).
inline constexpr int kMinBannerSide = 90;
inline constexpr int kMaxBannerSide = 999;
inline constexpr int kMinBannerDelay = 1;   // tenths of a second
inline constexpr int kMaxBannerDelay = 99;  // tenths of a second
inline constexpr int kDefaultBannerDelay = 3;
inline constexpr int kDefaultBannerSide = 130;  // the first of the size choices, 130 x 130
inline constexpr int kSmallBannerSide = 90;     // the second, 90 x 90
inline constexpr int kMaxBannerThreads = 64;
inline constexpr int kMinBannerColors = 2;
inline constexpr int kMaxBannerColors = 256;
inline constexpr int kMaxBannerLoopCount = 65535;
inline constexpr int kMaxBannerDither = 100;
inline constexpr int kMaxBannerLossy = 255;
inline constexpr int kMaxBannerRefinement = 16;
// The largest file size budget, in bytes (1 GB; KB and MB count 1000).
inline constexpr int64_t kMaxBannerBytes = int64_t{1000} * 1000 * 1000;

// How a picture is laid on the banner. bfStretch fills the banner without keeping the aspect
// ratio; bfContain keeps it, centred, the margins filled with the background colour; bfCover
// keeps it and fills the banner, cutting the overflow evenly off both sides. All of them use the
// same resampling (area average when shrinking, bilinear when enlarging).
enum class TBannerFit { bfStretch, bfContain, bfCover };

// The ways a frame's palette is chosen (TBannerSettings::Palette).
enum class TBannerPalette { bpOctree, bpLab };

struct TBannerSettings {
  // kMinBannerSide .. kMaxBannerSide each, or a size an ad target lists (IsAdTargetSize).
  int Width = kDefaultBannerSide;
  int Height = kDefaultBannerSide;
  int DelayTenths = kDefaultBannerDelay;  // kMinBannerDelay .. kMaxBannerDelay
  // Worker threads that stretch and reduce frames; 0 means one per hardware thread. The output
  // never depends on it.
  int Threads = 0;
  TBannerFit Fit = TBannerFit::bfStretch;
  // The margins of bfContain. (Picture files with transparency are laid over it when loaded: see
  // PictureFileSource.)
  TColor Background = clWhite;
  // Each frame's delay in tenths of a second (kMinBannerDelay .. kMaxBannerDelay), frame by
  // frame; frames past the end take the last value. Empty: DelayTenths for every frame. At most
  // kMaxBannerImages values.
  std::vector<int> FrameDelays;
  // The loop block's count: 0 plays forever, N repeats N more times (0 .. kMaxBannerLoopCount).
  int LoopCount = 0;
  // false: the file has no loop block at all, so that it plays once and stops (no loop count
  // says that: 0 plays forever); LoopCount is then not written.
  bool LoopBlock = true;
  // Colours of each frame's palette (kMinBannerColors .. kMaxBannerColors). Below 256 the
  // frames' colour tables and codes shrink to the smallest power of two that holds them.
  int Colors = kMaxBannerColors;
  // Colours frame by frame (each as Colors); frames past the end take the last value. Empty:
  // Colors for every frame. At most kMaxBannerImages values.
  std::vector<int> FrameColors;
  // Strength of the error diffusion in percent: 100 (the default) is full Floyd–Steinberg, 0 none
  // (every pixel takes its nearest palette colour), values between pass on that share of each
  // pixel's error. Weaker diffusion leaves flat areas flat: smaller files, less noise at few
  // colours.
  int Dither = kMaxBannerDither;
  // Lossy LZW distance, 0 (the default: exact) to kMaxBannerLossy: a pixel may take the colour of a
  // string the coder already knows when it lies within this distance (RGB levels) of its own; see
  // MakeLossyLZWPixels. Larger values give smaller files and coarser pictures.
  int Lossy = 0;
  // Rounds of k-means that move each frame's palette toward its pixels (0, the default, to
  // kMaxBannerRefinement; see RefinePalette and BuildLabPalette). Worth it at a few dozen colours.
  int PaletteRefinement = 0;
  // How each frame's palette is chosen: by an octree (the default), or in CIELAB, where distinct
  // hues keep entries of their own at a few colours (BuildLabPalette).
  TBannerPalette Palette = TBannerPalette::bpOctree;
  // A file size budget in bytes, 0 (the default) for none, at most kMaxBannerBytes: a banner
  // larger than it is searched for the best-looking settings that fit (see budget_search.h).
  int64_t MaxBytes = 0;
};

// Whether width x height is a banner size: each side kMinBannerSide .. kMaxBannerSide, or a size
// an ad target lists.
bool IsBannerSize(int width, int height);

// The delay of frame index (0-based) under settings, in tenths of a second.
int BannerFrameDelay(const TBannerSettings& settings, int index);
// The colour count of frame index (0-based) under settings.
int BannerFrameColors(const TBannerSettings& settings, int index);

// EInvalidGraphicOperation, saying which value and its range, unless count pictures with settings
// make a banner.
void CheckBannerSettings(int count, const TBannerSettings& settings);

}  // namespace zazav
