#include "banner/banner_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

#include "gif/composed_play.h"
#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/stream.h"

namespace zazav {

namespace {

// A flash window is one second.
constexpr int kWindowCentis = 100;
// Luminance compared with a little slack, so that a step of exactly 0.10 counts.
constexpr double kSlack = 1e-6;

int ShownDelay(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* control = frame.ControlExtension();
  const int delay = control != nullptr ? control->DelayTime() : 0;
  return delay < kShortestShownDelay ? kShownShortDelay : delay;
}

const std::array<double, 256>& LinearTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[static_cast<size_t>(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

// One sample's luminance over time: the opposing changes it goes through. A change runs from one
// extreme to the next, so that a slow ramp over several pictures is one change.
class TChangeTracker {
 public:
  explicit TChangeTracker(float first) : anchor_(first), low_(first), high_(first) {}

  // The next picture's luminance; true when it completes a change.
  bool Step(float value) {
    const double step = kFlashLuminanceStep - kSlack;
    if (direction_ == 0) {
      if (value - low_ >= step && low_ < kFlashDarkerBelow) return Turn(+1, value);
      if (high_ - value >= step && value < kFlashDarkerBelow) return Turn(-1, value);
      low_ = std::min(low_, value);
      high_ = std::max(high_, value);
      return false;
    }
    if (direction_ > 0) {
      if (value > anchor_) {
        anchor_ = value;
      } else if (anchor_ - value >= step && value < kFlashDarkerBelow) {
        return Turn(-1, value);
      }
      return false;
    }
    if (value < anchor_) {
      anchor_ = value;
    } else if (value - anchor_ >= step && anchor_ < kFlashDarkerBelow) {
      return Turn(+1, value);
    }
    return false;
  }

 private:
  bool Turn(int direction, float value) {
    direction_ = direction;
    anchor_ = value;
    return true;
  }

  int direction_ = 0;  // of the last change; 0 before the first
  float anchor_;       // the extreme the last change has reached
  float low_, high_;   // before the first change: the extremes so far
};

// The grid of sample points over a width x height screen: every step-th pixel both ways, the
// step the smallest that keeps to kMaxFlashSamples points.
struct TSampleGrid {
  int Step = 1;
  std::vector<int> Xs, Ys;
};

TSampleGrid MakeGrid(int width, int height) {
  TSampleGrid grid;
  const double area = static_cast<double>(width) * height;
  grid.Step = std::max(1, static_cast<int>(std::sqrt(area / kMaxFlashSamples)));
  auto points = [&](int side) { return (side + grid.Step - 1) / grid.Step; };
  while (static_cast<int64_t>(points(width)) * points(height) > kMaxFlashSamples) ++grid.Step;
  for (int x = grid.Step / 2; x < width; x += grid.Step) grid.Xs.push_back(x);
  for (int y = grid.Step / 2; y < height; y += grid.Step) grid.Ys.push_back(y);
  return grid;
}

std::vector<float> SampleLuminance(const TBitmap& picture, const TSampleGrid& grid) {
  const std::array<double, 256>& linear = LinearTable();
  std::vector<float> values;
  values.reserve(grid.Xs.size() * grid.Ys.size());
  for (int y : grid.Ys) {
    const uint8_t* row = picture.ScanLine(y);
    for (int x : grid.Xs) {
      const uint8_t* p = row + 3 * x;  // blue, green, red
      values.push_back(static_cast<float>(0.2126 * linear[p[2]] + 0.7152 * linear[p[1]] +
                                          0.0722 * linear[p[0]]));
    }
  }
  return values;
}

}  // namespace

double RelativeLuminance(uint8_t red, uint8_t green, uint8_t blue) {
  const std::array<double, 256>& linear = LinearTable();
  return 0.2126 * linear[red] + 0.7152 * linear[green] + 0.0722 * linear[blue];
}

int CountFlashesPerSecond(const std::vector<std::vector<float>>& luminance,
                          const std::vector<int>& delaysCentis, int plays) {
  const size_t frames = std::min(luminance.size(), delaysCentis.size());
  if (frames < 2 || luminance[0].empty()) return 0;
  const size_t samples = luminance[0].size();
  for (size_t k = 0; k < frames; ++k) {
    if (luminance[k].size() != samples) return 0;
  }
  std::vector<int> delays(delaysCentis.begin(), delaysCentis.begin() + frames);
  int64_t loop = 0;
  for (int& d : delays) {
    d = std::max(d, 1);
    loop += d;
  }
  // Enough plays that every window met in any later play has been met: the first play, one
  // after it, and as many as one window spans.
  const int64_t needed = 2 + (kWindowCentis + loop - 1) / loop;
  const int64_t passes = plays <= 0 ? needed : std::min<int64_t>(plays, needed);

  std::vector<TChangeTracker> trackers;
  trackers.reserve(samples);
  for (float v : luminance[0]) trackers.emplace_back(v);

  // Changes of each sample within the window (t - 1 s, t], how many samples have each count,
  // and the pictures in the window with the samples each changed.
  std::vector<int> counts(samples, 0);
  std::vector<int64_t> samplesWithCount(kWindowCentis + 3, 0);
  samplesWithCount[0] = static_cast<int64_t>(samples);
  struct TWindowEntry {
    int64_t Time;
    std::vector<uint32_t> Changed;
  };
  std::deque<TWindowEntry> window;
  const int64_t quarter = (static_cast<int64_t>(samples) + 3) / 4;
  auto add = [&](uint32_t s, int by) {
    --samplesWithCount[static_cast<size_t>(counts[s])];
    counts[s] += by;
    ++samplesWithCount[static_cast<size_t>(counts[s])];
  };

  int worst = 0;
  int64_t time = 0;
  for (int64_t pass = 0; pass < passes; ++pass) {
    for (size_t k = 0; k < frames; ++k) {
      if (pass > 0 || k > 0) {
        TWindowEntry entry{time, {}};
        for (size_t s = 0; s < samples; ++s) {
          if (trackers[s].Step(luminance[k][s])) entry.Changed.push_back(static_cast<uint32_t>(s));
        }
        while (!window.empty() && window.front().Time <= time - kWindowCentis) {
          for (uint32_t s : window.front().Changed) add(s, -1);
          window.pop_front();
        }
        if (!entry.Changed.empty()) {
          for (uint32_t s : entry.Changed) add(s, +1);
          window.push_back(std::move(entry));
          // The most flashes (pairs of changes) that at least a quarter of the samples show.
          int64_t atLeast = 0;
          for (size_t c = samplesWithCount.size(); c-- > 0;) {
            atLeast += samplesWithCount[c];
            if (atLeast >= quarter) {
              worst = std::max(worst, static_cast<int>(c / 2));
              break;
            }
          }
        }
      }
      time += delays[k];
    }
  }
  return worst;
}

TBannerMeasures MeasureBanner(TGIFImage& gif, int64_t fileBytes) {
  TBannerMeasures m;
  m.FileBytes = fileBytes;
  m.Width = gif.Width();
  m.Height = gif.Height();
  std::vector<int> delays;
  for (int i = 0; i < gif.Frames().Count(); ++i) {
    const TGIFSubImage& frame = *gif.Frames().FrameAt(i);
    for (int k = 0; k < frame.Extensions().Count() && !m.LoopCount; ++k) {
      if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(frame.ExtensionAt(k))) {
        m.LoopCount = loop->LoopCount;
      }
    }
    if (frame.IsEmpty()) continue;
    const TGIFGraphicControlExtension* control = frame.ControlExtension();
    if (control == nullptr || control->DelayTime() < kShortestShownDelay) ++m.ShortDelayFrames;
    delays.push_back(ShownDelay(frame));
  }
  m.Frames = static_cast<int>(delays.size());
  if (m.Frames < 2) {
    // A single picture does not animate: it shows once, for no time at all.
    m.DurationCentis = 0;
    return m;
  }
  for (int d : delays) m.LoopCentis += d;
  m.ShortestDelayCentis = *std::min_element(delays.begin(), delays.end());
  m.Plays = PlaysOfLoopCount(m.LoopCount);
  if (m.Plays > 0) m.DurationCentis = m.Plays * m.LoopCentis;

  // Flashing, over the pictures the animation's first pass shows.
  const int64_t screen = static_cast<int64_t>(m.Width) * m.Height;
  if (screen == 0 || screen > kMaxComposedScreenPixels) return m;
  const int64_t frameLimit =
      std::min<int64_t>(kMaxFlashFrames, std::max<int64_t>(kMaxFlashComposedPixels / screen, 2));
  const TSampleGrid grid = MakeGrid(m.Width, m.Height);
  std::vector<std::vector<float>> luminance;
  std::vector<int> shownDelays;
  PlayComposedFrames(gif, [&](int frame, TBitmap& picture) {
    luminance.push_back(SampleLuminance(picture, grid));
    shownDelays.push_back(ShownDelay(*gif.Frames().FrameAt(frame)));
    return static_cast<int64_t>(luminance.size()) < frameLimit;
  });
  m.FlashFramesMeasured = static_cast<int>(luminance.size());
  // A pass cut short is not repeated: its end does not lead to its start.
  const bool wholePass = m.FlashFramesMeasured == m.Frames;
  m.FlashesPerSecond = CountFlashesPerSecond(luminance, shownDelays, wholePass ? m.Plays : 1);
  return m;
}

TBannerMeasures MeasureBannerBytes(const std::vector<uint8_t>& bytes,
                                   std::vector<std::string>* warnings) {
  TGIFImage gif;
  if (warnings != nullptr) {
    gif.WarningHandler = [warnings](TPersistent*, int, const std::string& message) {
      warnings->push_back(message);
    };
  }
  TMemoryStream stream(bytes);
  gif.LoadFromStream(stream);
  gif.WarningHandler = nullptr;
  return MeasureBanner(gif, static_cast<int64_t>(bytes.size()));
}

const char* CheckRuleId(TCheckRule rule) {
  switch (rule) {
    case TCheckRule::crFileSize:
      return "fileSize";
    case TCheckRule::crDimensions:
      return "dimensions";
    case TCheckRule::crFrameCount:
      return "frames";
    case TCheckRule::crLoopDuration:
      return "loopDuration";
    case TCheckRule::crPlays:
      return "plays";
    case TCheckRule::crDuration:
      return "duration";
    case TCheckRule::crFrameRate:
      return "frameRate";
    case TCheckRule::crFlashes:
      return "flashes";
  }
  return "";
}

bool IsStandardBannerSize(const TAdTargetRules& rules, int width, int height) {
  if (rules.Sizes.empty()) {
    return AdTargetListsSize(AdTargetRules(TAdTarget::atIAB), width, height);
  }
  return AdTargetListsSize(rules, width, height);
}

std::vector<TCheckResult> CheckBanner(const TBannerMeasures& m, const TAdTargetRules& rules) {
  const bool target = rules.Target != TAdTarget::atNone;
  std::vector<TCheckResult> results;
  // A result that is a rule when limit is set (and a target applies), else a measure.
  auto add = [&](TCheckRule rule, std::optional<int64_t> value, std::optional<int64_t> limit,
                 bool passes) {
    TCheckResult r;
    r.Rule = rule;
    r.Value = value;
    if (limit) {
      r.Limit = limit;
      r.Verdict = passes ? TCheckVerdict::cvPass : TCheckVerdict::cvFail;
    }
    results.push_back(r);
  };
  auto limitOf = [&](int64_t limit) {
    return target && limit > 0 ? std::optional<int64_t>(limit) : std::nullopt;
  };

  const std::optional<int64_t> maxBytes = limitOf(AdTargetMaxBytes(rules, m.Width, m.Height));
  add(TCheckRule::crFileSize, m.FileBytes, maxBytes, maxBytes && m.FileBytes <= *maxBytes);

  const bool standard = IsStandardBannerSize(rules, m.Width, m.Height);
  TCheckResult dimensions;
  dimensions.Rule = TCheckRule::crDimensions;
  dimensions.Value = standard ? 1 : 0;
  if (target && !rules.Sizes.empty()) {
    dimensions.Verdict = standard ? TCheckVerdict::cvPass : TCheckVerdict::cvFail;
  }
  results.push_back(dimensions);

  add(TCheckRule::crFrameCount, m.Frames, std::nullopt, true);
  add(TCheckRule::crLoopDuration, m.LoopCentis, std::nullopt, true);

  const std::optional<int64_t> plays = m.Plays > 0 ? std::optional<int64_t>(m.Plays) : std::nullopt;
  const std::optional<int64_t> maxPlays = limitOf(rules.MaxPlays);
  add(TCheckRule::crPlays, plays, maxPlays, maxPlays && plays && *plays <= *maxPlays);

  const std::optional<int64_t> maxDuration = limitOf(rules.MaxDurationCentis);
  add(TCheckRule::crDuration, m.DurationCentis, maxDuration,
      maxDuration && m.DurationCentis && *m.DurationCentis <= *maxDuration);

  const std::optional<int64_t> shortest =
      m.ShortestDelayCentis ? std::optional<int64_t>(*m.ShortestDelayCentis) : std::nullopt;
  const std::optional<int64_t> minDelay = limitOf(rules.MinFrameExclusiveCentis);
  add(TCheckRule::crFrameRate, shortest, minDelay,
      minDelay && (!shortest || *shortest > *minDelay));

  add(TCheckRule::crFlashes, m.FlashesPerSecond, kMaxFlashesPerSecond,
      m.FlashesPerSecond <= kMaxFlashesPerSecond);
  return results;
}

bool CheckPasses(const std::vector<TCheckResult>& results) {
  return std::none_of(results.begin(), results.end(),
                      [](const TCheckResult& r) { return r.Verdict == TCheckVerdict::cvFail; });
}

}  // namespace zazav
