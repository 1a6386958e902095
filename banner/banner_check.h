// What a finished GIF banner measures, and how it stands against an ad platform's rules: its file
// size, size on the screen, frames, timing, plays and flashing. The command line's check and the
// windows both take their figures from here, and word them each in their own language.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "banner/ad_targets.h"

namespace zazav {

class TGIFImage;

// Delays as browsers show them: a frame whose delay is under kShortestShownDelay hundredths of a
// second (0 and 1, or a frame without a Graphic Control Extension) shows for kShownShortDelay.
inline constexpr int kShortestShownDelay = 2;
inline constexpr int kShownShortDelay = 10;

// Flashing: at most kMaxFlashesPerSecond flashes in any one second (WCAG 2.3.1, three flashes).
// A flash is a pair of opposing changes of at least kFlashLuminanceStep in relative luminance
// where the darker side is below kFlashDarkerBelow, over at least a quarter of the banner.
inline constexpr int kMaxFlashesPerSecond = 3;
inline constexpr double kFlashLuminanceStep = 0.10;
inline constexpr double kFlashDarkerBelow = 0.80;

// Bounds of the flash measure, so that a hostile file cannot make it run away: the pictures of at
// most kMaxFlashFrames frames are composed, and at most kMaxFlashComposedPixels pixels in all
// (frames times the logical screen); luminance is sampled on a grid of at most kMaxFlashSamples
// points spread evenly over the screen.
inline constexpr int kMaxFlashFrames = 1000;
inline constexpr int64_t kMaxFlashComposedPixels = 256'000'000;
inline constexpr int kMaxFlashSamples = 4096;

// What a GIF banner measures.
struct TBannerMeasures {
  int64_t FileBytes = 0;
  int Width = 0, Height = 0;  // the logical screen
  // Frames the animation shows: every frame with pixels (a frame without pixels, an extension
  // block left at the end, is no picture).
  int Frames = 0;
  // Frames whose delay was under kShortestShownDelay, counted as kShownShortDelay.
  int ShortDelayFrames = 0;
  // One play, the delays as shown, in hundredths of a second (0 for a single picture).
  int64_t LoopCentis = 0;
  // The first loop block's count; none without one.
  std::optional<int> LoopCount;
  // Plays as browsers count them (PlaysOfLoopCount); 0: forever. A single picture plays once.
  int Plays = 1;
  // All plays together, in hundredths of a second; none when it loops forever.
  std::optional<int64_t> DurationCentis;
  // The shortest delay as shown, in hundredths (the fastest frame rate is 100 / it frames per
  // second); none for a single picture.
  std::optional<int> ShortestDelayCentis;
  // Flashes in the worst one-second window (see kMaxFlashesPerSecond), later plays taken to show
  // what the first shows, and over how many of the pass's frames it was measured: fewer than Frames
  // when the bounds above cut it short, or when a frame without pixels ends the animation's pass
  // early.
  int FlashesPerSecond = 0;
  int FlashFramesMeasured = 0;
};

// Measures gif as read, fileBytes being the size of its file. Composes the frames with the
// animation painter (inline, on virtual time). Fails with EInvalidGraphic for an empty logical
// screen, or the painter's own failures.
TBannerMeasures MeasureBanner(TGIFImage& gif, int64_t fileBytes);
// Reads a GIF from its bytes and measures it. The reader's warnings are appended to warnings
// when given; a file that cannot be read fails with the reader's exception.
TBannerMeasures MeasureBannerBytes(const std::vector<uint8_t>& bytes,
                                   std::vector<std::string>* warnings = nullptr);

// The rules and measures a check reports, in the order it reports them.
enum class TCheckRule {
  crFileSize,      // bytes; limit: the target's byte limit for the banner's size
  crDimensions,    // 1 when the size is standard, else 0; a rule when the target lists sizes
  crFrameCount,    // frames; always a measure
  crLoopDuration,  // one play in hundredths of a second; always a measure
  crPlays,         // plays (none: forever); limit: the target's most plays
  crDuration,      // all plays in hundredths (none: forever); limit: the target's longest
  crFrameRate,     // the shortest delay as shown in hundredths (none: a single picture); the
                   // frames must show for longer than the limit
  crFlashes,       // flashes in the worst second; limit kMaxFlashesPerSecond, for every target
};

enum class TCheckVerdict { cvMeasure, cvPass, cvFail };

struct TCheckResult {
  TCheckRule Rule = TCheckRule::crFileSize;
  std::optional<int64_t> Value;  // in the rule's unit (see TCheckRule)
  std::optional<int64_t> Limit;  // none for a measure
  TCheckVerdict Verdict = TCheckVerdict::cvMeasure;
};

// The id of a rule as the command line's JSON names it: "fileSize", "dimensions", "frames",
// "loopDuration", "plays", "duration", "frameRate", "flashes".
const char* CheckRuleId(TCheckRule rule);

// Whether width x height is a standard size: one the target lists; for a target that lists none
// (and without a target), one IAB lists.
bool IsStandardBannerSize(const TAdTargetRules& rules, int width, int height);

// One result per TCheckRule, in its order: the target's rules as pass or fail, everything else as
// a measure. Without a target only flashing is a rule.
std::vector<TCheckResult> CheckBanner(const TBannerMeasures& measures, const TAdTargetRules& rules);
// Whether no result fails.
bool CheckPasses(const std::vector<TCheckResult>& results);

// The flash counter under MeasureBanner, for any sequence of pictures: luminance (relative, 0 to
// 1) of the same samples in each picture, and how long each picture shows (hundredths). The
// sequence is taken as played plays times (0: forever); returns the flashes in the worst
// one-second window over at least a quarter of the samples.
int CountFlashesPerSecond(const std::vector<std::vector<float>>& luminance,
                          const std::vector<int>& delaysCentis, int plays);

// The relative luminance of an sRGB colour (0 to 1): 0.2126 R + 0.7152 G + 0.0722 B, linearised.
double RelativeLuminance(uint8_t red, uint8_t green, uint8_t blue);

}  // namespace zazav
