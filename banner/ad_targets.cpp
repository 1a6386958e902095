/*
 * Holds the ad platforms' limits in one static table and answers every lookup from it: a target's
 * rules by enum or command-line name, its byte limit for a size, its delay floor and the play
 * count it allows. ApplyAdTarget uses these to change a banner's settings so it fits a target, and
 * AdTargetBreaches reports in English what the settings still break. Frame delays come from
 * BannerFrameDelay in tenths of a second and are multiplied by 10 where they meet the rules'
 * hundredths. Play counts follow browsers: 0 means forever, and a banner without a loop block
 * plays once.
 */
#include "banner/ad_targets.h"

#include <algorithm>
#include <cstdio>

namespace zazav {

namespace {

// Google Ads, uploaded image ads: GIF at most 150 KB; animation at most 30 seconds, then stopped
// (it may loop within them); slower than 5 frames per second.
// IAB New Ad Portfolio, fixed-size ad units, initial load limits.
// Amazon Ads on Amazon's own sites: animation at most 15 seconds, at most 3 plays within them.
const std::vector<TAdTargetRules>& TargetTable() {
  // Built on the first call and kept; its order is the order AdTargets reports.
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
  // Default rules with atNone and no limits, returned for a target missing from the table.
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
  // A listed size's own limit wins over the general one: an IAB banner of an unlisted size gets 0,
  // while Google Ads, which lists no sizes, gives 150000 for any size.
  for (const TAdSize& size : rules.Sizes)
    if (size.Width == width && size.Height == height) return size.MaxBytes;
  return rules.MaxBytes;
}

int AdTargetMinDelayTenths(const TAdTargetRules& rules) {
  if (rules.MinFrameExclusiveCentis <= 0) return 0;
  // The next whole tenth above the exclusive limit: 20 hundredths gives 20 / 10 + 1 = 3 tenths,
  // that is 30 hundredths, which is longer than 20.
  return rules.MinFrameExclusiveCentis / 10 + 1;
}

int PlaysOfLoopCount(std::optional<int> loopCount) {
  if (!loopCount) return 1;
  // No loop block plays once, 0 plays forever (returned as 0), and 2 plays 3 times.
  return *loopCount == 0 ? 0 : *loopCount + 1;
}

std::optional<int> AdTargetPlays(const TAdTargetRules& rules, int loopCentis) {
  if (rules.MaxDurationCentis <= 0 && rules.MaxPlays <= 0) return std::nullopt;
  // With no limit met this stays at kMaxBannerLoopCount + 1; a loop of 0 hundredths skips the time
  // division.
  int plays = kMaxBannerLoopCount + 1;
  if (rules.MaxDurationCentis > 0 && loopCentis > 0)
    plays = std::min(plays, rules.MaxDurationCentis / loopCentis);
  if (rules.MaxPlays > 0) plays = std::min(plays, rules.MaxPlays);
  // For Google Ads with a 700-hundredth loop, 3000 / 700 gives 4 plays; a 4000-hundredth loop
  // gives 0, raised to the floor of 1.
  return std::max(plays, 1);
}

bool IsAdTargetSize(int width, int height) {
  return std::any_of(TargetTable().begin(), TargetTable().end(), [&](const TAdTargetRules& rules) {
    return AdTargetListsSize(rules, width, height);
  });
}

int BannerPlayCentis(const TBannerSettings& settings, int count) {
  int centis = 0;
  for (int i = 0; i < count; ++i) centis += BannerFrameDelay(settings, i) * 10;
  return centis;
}

int BannerPlays(const TBannerSettings& settings) {
  // Without a loop block the loop count is ignored, so the banner counts as one play.
  return PlaysOfLoopCount(settings.LoopBlock ? std::optional<int>(settings.LoopCount)
                                             : std::nullopt);
}

void ApplyAdTarget(const TAdTargetRules& rules, int count, TBannerSettings& settings,
                   const TAdTargetChosen& chosen) {
  const int minDelay = AdTargetMinDelayTenths(rules);
  if (minDelay > 0 && !chosen.Delays) {
    // Both the default delay and each per-frame delay are raised.
    settings.DelayTenths = std::max(settings.DelayTenths, minDelay);
    for (int& delay : settings.FrameDelays) delay = std::max(delay, minDelay);
  }
  const int64_t maxBytes = AdTargetMaxBytes(rules, settings.Width, settings.Height);
  if (maxBytes > 0 && !chosen.MaxBytes) settings.MaxBytes = maxBytes;
  // Runs after the delays are raised, so the play length includes the longer delays.
  if (!chosen.LoopCount) {
    if (const std::optional<int> plays = AdTargetPlays(rules, BannerPlayCentis(settings, count))) {
      // One play has no loop block, because a loop count of 0 would play forever.
      settings.LoopBlock = *plays > 1;
      settings.LoopCount = *plays > 1 ? *plays - 1 : 0;
    }
  }
}

namespace {

// Hundredths of a second as seconds: "30 s", "1.5 s", "0.25 s".
std::string Seconds(int centis) {
  char text[32];
  // 3000 gives "30 s", 150 gives "1.5 s", 25 gives "0.25 s".
  if (centis % 100 == 0) {
    std::snprintf(text, sizeof text, "%d s", centis / 100);
  } else if (centis % 10 == 0) {
    std::snprintf(text, sizeof text, "%d.%d s", centis / 100, centis % 100 / 10);
  } else {
    std::snprintf(text, sizeof text, "%d.%02d s", centis / 100, centis % 100);
  }
  return text;
}

std::string Size(const TBannerSettings& settings) {
  return std::to_string(settings.Width) + "x" + std::to_string(settings.Height);
}

}  // namespace

std::vector<std::string> AdTargetBreaches(const TAdTargetRules& rules, int count,
                                          const TBannerSettings& settings, int64_t fileBytes) {
  std::vector<std::string> breaches;
  const std::string title = rules.Title;
  const int64_t maxBytes = AdTargetMaxBytes(rules, settings.Width, settings.Height);
  if (maxBytes > 0) {
    const std::string limit =
        title + " allows at most " + std::to_string(maxBytes) + " bytes for " + Size(settings);
    if (fileBytes > maxBytes) {
      breaches.push_back("the file has " + std::to_string(fileBytes) + " bytes: " + limit);
    } else if (fileBytes <= 0 && (settings.MaxBytes <= 0 || settings.MaxBytes > maxBytes)) {
      breaches.push_back(
          (settings.MaxBytes <= 0
               ? std::string("no size budget")
               : "a size budget of " + std::to_string(settings.MaxBytes) + " bytes") +
          ": " + limit);
    }
  }
  const int plays = BannerPlays(settings);
  const int playCentis = BannerPlayCentis(settings, count);
  if (rules.MaxDurationCentis > 0) {
    const std::string limit = title + " stops animations after " + Seconds(rules.MaxDurationCentis);
    // Looping forever always breaks a time limit.
    if (plays == 0) {
      breaches.push_back("the banner loops forever: " + limit);
    } else if (static_cast<int64_t>(plays) * playCentis > rules.MaxDurationCentis) {
      breaches.push_back("the banner plays " +
                         (plays == 1 ? std::string("once") : std::to_string(plays) + " times") +
                         " for " +
                         Seconds(static_cast<int>(std::min<int64_t>(
                             static_cast<int64_t>(plays) * playCentis, INT32_MAX))) +
                         ": " + limit);
    }
  }
  if (rules.MaxPlays > 0 && (plays == 0 || plays > rules.MaxPlays)) {
    breaches.push_back(std::string("the banner plays ") +
                       (plays == 0 ? std::string("forever") : std::to_string(plays) + " times") +
                       ": " + title + " allows at most " + std::to_string(rules.MaxPlays) +
                       " plays");
  }
  const int minDelay = AdTargetMinDelayTenths(rules);
  if (minDelay > 0) {
    // Starting from the largest delay, fastest becomes the shortest frame delay; with count 0 it
    // stays there and raises no breach.
    int fastest = kMaxBannerDelay;
    for (int i = 0; i < count; ++i) fastest = std::min(fastest, BannerFrameDelay(settings, i));
    if (fastest < minDelay) {
      breaches.push_back("a frame shows for " + Seconds(fastest * 10) + ": " + title +
                         " asks for frames that show longer than " +
                         Seconds(rules.MinFrameExclusiveCentis));
    }
  }
  return breaches;
}

}  // namespace zazav
