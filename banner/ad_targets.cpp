#include "banner/ad_targets.h"

#include <algorithm>

namespace zazav {

namespace {

// Google Ads, uploaded image ads: GIF at most 150 KB; animation at most 30 seconds, then stopped
// (it may loop within them); slower than 5 frames per second.
// IAB New Ad Portfolio, fixed-size ad units, initial load limits.
// Amazon Ads on Amazon's own sites: animation at most 15 seconds, at most 3 plays within them.
const std::vector<TAdTargetRules>& TargetTable() {
  static const std::vector<TAdTargetRules> table = {
      {TAdTarget::atGoogleAds, "google-ads", "Google Ads", 150000, {}, 3000, 0, 20},
      {TAdTarget::atIAB,
       "iab",
       "IAB",
       0,
       {{300, 250, 150000},
        {728, 90, 150000},
        {160, 600, 150000},
        {320, 50, 50000},
        {300, 50, 50000},
        {970, 90, 200000},
        {970, 250, 250000},
        {300, 1050, 250000}},
       0,
       0,
       0},
      {TAdTarget::atAmazon, "amazon", "Amazon Ads", 0, {}, 1500, 3, 0},
  };
  return table;
}

}  // namespace

const std::vector<TAdTargetRules>& AdTargets() {
  return TargetTable();
}

const TAdTargetRules& AdTargetRules(TAdTarget target) {
  static const TAdTargetRules none;
  for (const TAdTargetRules& rules : TargetTable())
    if (rules.Target == target) return rules;
  return none;
}

std::optional<TAdTarget> FindAdTarget(const std::string& name) {
  for (const TAdTargetRules& rules : TargetTable())
    if (name == rules.Name) return rules.Target;
  return std::nullopt;
}

bool AdTargetListsSize(const TAdTargetRules& rules, int width, int height) {
  return std::any_of(rules.Sizes.begin(), rules.Sizes.end(), [&](const TAdSize& size) {
    return size.Width == width && size.Height == height;
  });
}

int64_t AdTargetMaxBytes(const TAdTargetRules& rules, int width, int height) {
  for (const TAdSize& size : rules.Sizes)
    if (size.Width == width && size.Height == height) return size.MaxBytes;
  return rules.MaxBytes;
}

int AdTargetMinDelayTenths(const TAdTargetRules& rules) {
  if (rules.MinFrameExclusiveCentis <= 0) return 0;
  return rules.MinFrameExclusiveCentis / 10 + 1;
}

int PlaysOfLoopCount(std::optional<int> loopCount) {
  if (!loopCount) return 1;
  return *loopCount == 0 ? 0 : *loopCount + 1;
}

std::optional<int> AdTargetPlays(const TAdTargetRules& rules, int loopCentis) {
  if (rules.MaxDurationCentis <= 0 && rules.MaxPlays <= 0) return std::nullopt;
  int plays = kMaxBannerLoopCount + 1;
  if (rules.MaxDurationCentis > 0 && loopCentis > 0)
    plays = std::min(plays, rules.MaxDurationCentis / loopCentis);
  if (rules.MaxPlays > 0) plays = std::min(plays, rules.MaxPlays);
  return std::max(plays, 1);
}

}  // namespace zazav
