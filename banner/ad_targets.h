// What the ad platforms ask of an animated banner: byte limits per size, how long it may animate,
// how often it may play and how fast its frames may change. Both programs take the figures from
// here; the README cites their sources.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "banner/banner_settings.h"

namespace zazav {

enum class TAdTarget { atNone, atGoogleAds, atIAB, atAmazon };

// A size a target lists, with the byte limit it sets for that size.
struct TAdSize {
  int Width = 0;
  int Height = 0;
  int64_t MaxBytes = 0;
};

struct TAdTargetRules {
  TAdTarget Target = TAdTarget::atNone;
  const char* Name = "";   // as on the command line: "google-ads", "iab", "amazon"
  const char* Title = "";  // as shown to people: "Google Ads", "IAB", "Amazon Ads"
  // The byte limit for any size (0: none beyond the sizes' own).
  int64_t MaxBytes = 0;
  // The sizes the target lists, each with its own byte limit; empty: any size.
  std::vector<TAdSize> Sizes;
  // The longest the whole animation may run, all plays together, in hundredths of a second (0:
  // no limit). After it the animation must have stopped.
  int MaxDurationCentis = 0;
  // The most plays the animation may have (0: no limit of its own).
  int MaxPlays = 0;
  // Frames must show for longer than this, in hundredths of a second (0: no rule): "slower than
  // 5 frames per second" is longer than 20.
  int MinFrameExclusiveCentis = 0;
};

// Every target but atNone, in the order they are listed.
const std::vector<TAdTargetRules>& AdTargets();
// The rules of target (atNone: no rules at all).
const TAdTargetRules& AdTargetRules(TAdTarget target);
// The target named name ("google-ads", "iab", "amazon"); none for an unknown name.
std::optional<TAdTarget> FindAdTarget(const std::string& name);

// The byte limit target sets for a width x height banner: the size's own when listed, else the
// target's general limit; 0 when it sets none.
int64_t AdTargetMaxBytes(const TAdTargetRules& rules, int width, int height);
// Whether target lists width x height (a target without sizes lists none).
bool AdTargetListsSize(const TAdTargetRules& rules, int width, int height);

// The shortest banner delay (tenths of a second) the target's frame-rate rule allows; 0 without
// one.
int AdTargetMinDelayTenths(const TAdTargetRules& rules);

// How many times a file's loop count plays, as browsers count it: 0 forever (returned as 0), N
// plays N + 1 times; a file without a loop block plays once.
int PlaysOfLoopCount(std::optional<int> loopCount);

// The most plays of a loopCentis-long animation (one play's length, hundredths of a second) that
// keep it within the target's time and play limits, at least 1; none when the target limits
// neither, so the loop count given stands. A banner that plays once is written without a loop
// block (a loop count of 0 would play forever); one that plays P > 1 times has count P - 1.
std::optional<int> AdTargetPlays(const TAdTargetRules& rules, int loopCentis);

// Whether some target lists width x height.
bool IsAdTargetSize(int width, int height);

// One play of count frames under settings, in hundredths of a second.
int BannerPlayCentis(const TBannerSettings& settings, int count);
// How many times the banner plays as browsers count it: 0 forever, 1 without a loop block.
int BannerPlays(const TBannerSettings& settings);

// Which settings were chosen by hand, and stand even where they break a target's rule.
struct TAdTargetChosen {
  bool MaxBytes = false;
  bool LoopCount = false;
  bool Delays = false;
};

// Sets what target asks of a settings.Width x settings.Height banner of count frames, except what
// chosen keeps: delays shorter than the frame-rate rule allows raised to AdTargetMinDelayTenths;
// MaxBytes to AdTargetMaxBytes (left as it is when the target sets none for the size); the most
// plays AdTargetPlays allows for the play's length after the delays are set (one play: no loop
// block; P plays: loop count P - 1). A target without a time or play rule leaves the loop as it is.
void ApplyAdTarget(const TAdTargetRules& rules, int count, TBannerSettings& settings,
                   const TAdTargetChosen& chosen = {});

// The rules of target that a banner of count frames under settings breaks, one English sentence a
// rule (no full stop), in the order: size, time, plays, frame rate. fileBytes is the banner's size
// when it is known (0: judged by settings.MaxBytes, where none breaks the byte limit). Empty when
// the banner keeps them all.
std::vector<std::string> AdTargetBreaches(const TAdTargetRules& rules, int count,
                                          const TBannerSettings& settings, int64_t fileBytes = 0);

}  // namespace zazav
