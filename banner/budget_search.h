// A banner composed to fit a file size: the settings as given when the file fits, else the
// best-looking settings that fit, found by composing and measuring.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "banner/banner_composer.h"

namespace zazav {

struct TDrawnFrames;

// The lossy distance of the most compact setting a size budget search tries (with 2 colours and no
// dither): when that does not fit, nothing does.
inline constexpr int kBudgetFloorLossy = 40;

// A way of making the frames that a size-budget search weighs: dither strength (percent), lossy
// distance and rounds of palette refinement (of CIELAB palettes, TBannerPalette::bpLab).
struct TBudgetLook {
  int Dither, Lossy, Refinement;
};
// The looks a search tries, each at the most colours of kBudgetColorLadder (up to the settings'
// Colors) that fit. The last is the most compact: the search starts with it, at 2 colours, to know
// whether anything fits at all, and chooses it only when no other look fits.
inline constexpr TBudgetLook kBudgetLooks[] = {
    {0, 0, 8}, {0, 10, 8}, {25, 0, 8}, {kMaxBannerDither, 0, 0}, {0, kBudgetFloorLossy, 8}};
// The colour counts tried first, a few per doubling; the settings' Colors is tried too.
inline constexpr int kBudgetColorLadder[] = {2,  3,  4,  6,  8,   12,  16, 24,
                                             32, 48, 64, 96, 128, 192, 256};

// A banner composed to fit a file size: see ComposeBannerWithinBudget. MakeBanner gives one for
// every banner, the settings as given when there is no budget.
struct TBannerBudgetResult {
  // The banner's file bytes, made with the settings below, and its frames; empty when even the
  // smallest setting gives a file larger than the budget.
  std::vector<uint8_t> Bytes;
  int Frames = 0;
  // The settings the banner was made with: those given, with the colours per frame (Colors the
  // most, FrameColors frame by frame when they differ), dither strength, lossy distance and
  // palette refinement the search chose.
  TBannerSettings Settings;
  // The frames' likeness to the drawn pictures (FrameLikeness: luma structure and colour), 0 to
  // 1, the mean and the worst frame's, as the search measured it (on samples of the frames of a
  // large banner); 0 when it was not measured (the settings as given fitted).
  double Quality = 0;
  double WorstQuality = 0;
  // The smallest size met: the banner's, or, when nothing fits, that of the smallest setting
  // (0 when its composition stopped once past the budget).
  int64_t SmallestSize = 0;
  // Attempts made in the search: whole compositions, and passes over the frames' samples.
  int Attempts = 0;
  // One line for people: the colours and what else the banner was made with, and the likeness
  // when measured, e.g. "48 colours per frame, dither 25%, CIELAB palette, palette refined,
  // likeness 0.91 (worst frame 0.84)" or "24 to 64 colours per frame, no dither, CIELAB palette,
  // palette refined, likeness 0.87 (worst frame 0.80)"; "256 colours per frame" for the settings
  // as given.
  std::string Describe() const;
};

// What a search holds and weighs at once: the pixels, over all frames, that its candidates are
// weighed on (bands of rows of every frame; a banner of fewer rows is weighed whole, exactly), and
// the most bytes of drawn frames it holds as drawn (beyond, they are held in half the bytes, a
// level or two off and their colour over 2 x 2 blocks).
struct TBudgetSearchLimits {
  int64_t SamplePixels = int64_t{1} << 19;
  int64_t WholeFrameBytes = int64_t{24} << 20;
};

// Composes the banner with the settings as given; when its file would be larger than
// settings.MaxBytes (above 0), searches for the best-looking banner that fits: for several dither
// strengths and lossy distances (with refined CIELAB palettes) the most colours per frame that
// fit, each measured against the drawn pictures (FrameLikeness, weighed by BannerLikeness: the
// mean and the worst frame), keeping the one that looks best; then, for that one, colours frame by
// frame, more where they add most to the likeness per byte, the weakest frames first. The pictures
// are read and drawn once (the drawn frames and their palettes are kept for the later attempts). A
// large banner's candidates are weighed on samples of its frames and whole banners are composed
// only for the choices, so that the search takes a few times a composition's time and memory.
// Settings as ComposeBanner. When even 2 colours without dither at the largest lossy distance tried
// do not fit, the result has no bytes. progress is called before every attempt and for every frame
// of every attempt (the frame itself given for attempt 0 only; a pass over a few whole frames
// counts those; the frames attempt 0 only draws, once its file is past the budget, count as
// attempt 1's, without the frame); it may throw (EAbort to cancel), and the search then stops at
// once and the exception passes on. With drawn (complete, made for these settings' size, fit and
// background: DrawFramesForEach), the frames are taken from there and the pictures are not read.
TBannerBudgetResult ComposeBannerWithinBudget(int count, const TBannerPictureSource& pictures,
                                              const TBannerSettings& settings,
                                              const TBannerProgressEvent& progress = {},
                                              const TDrawnFrames* drawn = nullptr,
                                              const TBudgetSearchLimits& limits = {});

}  // namespace zazav
