#include "banner/budget_search.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "banner/drawn_frames.h"
#include "banner/frame_likeness.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace zazav {

namespace {

// Thrown through the composer to stop an attempt once past the budget.
struct TOverBudget {};

using TLook = TBudgetLook;
constexpr const TBudgetLook* kLooks = kBudgetLooks;
constexpr int kLookCount = static_cast<int>(std::size(kBudgetLooks));

// One search: the attempts it composes, the best result so far and the drawn frames they share.
class TBudgetSearch {
 public:
  TBudgetSearch(int count, const TBannerPictureSource& pictures, const TBannerSettings& settings,
                const TBannerProgressEvent& progress, const TDrawnFrames* drawn);
  TBannerBudgetResult Run();

 private:
  // Composes with s into candidate_; true when the file fits. With stopEarly the attempt ends as
  // soon as the frames written pass the budget. With measure, the frames are compared with the
  // drawn pictures as they come.
  bool Attempt(const TBannerSettings& s, bool stopEarly, bool measure);
  // The last attempt's candidate, or a better result, becomes the result; the count of attempts
  // stays.
  void Keep() { Adopt(std::move(candidate_)); }
  void Adopt(TBannerBudgetResult&& better);
  TBannerSettings LookSettings(const TLook& look, int colors) const;

  // The phases after the first attempt and the floor: for each look the most colours of the
  // ladder that fit, the best measured kept; then the most colours between the chosen rung and the
  // next; then colours frame by frame.
  void ChooseLook();
  void MostColorsBetweenRungs();
  void ColorsFrameByFrame();

  const int count_;
  const TBannerPictureSource& pictures_;
  const TBannerSettings& settings_;
  const int64_t maxBytes_;
  const TBannerProgressEvent& progress_;
  TDrawnFrames drawn_;
  TBannerBudgetResult result_;
  TBannerBudgetResult candidate_;
  std::vector<std::vector<uint8_t>> lumas_;  // of the drawn frames
  // Of the last attempt: where each frame's bytes start in the file (the header counts to frame 0;
  // the last entry is where the trailer starts), and each frame's similarity when measured.
  std::vector<int64_t> frameStarts_;
  std::vector<double> frameQualities_;
  std::vector<int> ladder_;  // the colour counts tried first
  int bestLook_ = kLookCount - 1;
  int bestRung_ = 0;
};

TBudgetSearch::TBudgetSearch(int count, const TBannerPictureSource& pictures,
                             const TBannerSettings& settings, const TBannerProgressEvent& progress,
                             const TDrawnFrames* drawn)
    : count_(count),
      pictures_(pictures),
      settings_(settings),
      maxBytes_(settings.MaxBytes),
      progress_(progress),
      lumas_(static_cast<size_t>(count)) {
  drawn_.frames.resize(static_cast<size_t>(count));
  if (drawn != nullptr && drawn->complete) {
    drawn_.frames = drawn->frames;
    drawn_.complete = true;
  }
}

TBannerBudgetResult TBudgetSearch::Run() {
  // The first attempt reads and draws every picture; the others take the drawn frames.
  const bool fits = Attempt(settings_, false, false);
  drawn_.complete = true;
  if (fits) {
    Keep();
    return std::move(result_);
  }
  for (int i = 0; i < count_; ++i) {
    lumas_[static_cast<size_t>(i)] = FrameLuma(*drawn_.frames[static_cast<size_t>(i)]);
  }
  if (!Attempt(LookSettings(kLooks[kLookCount - 1], kMinBannerColors), false, true)) {
    Keep();
    result_.Bytes.clear();
    return std::move(result_);
  }
  Keep();
  for (int c : kBudgetColorLadder) {
    if (c <= settings_.Colors) ladder_.push_back(c);
  }
  if (ladder_.back() != settings_.Colors) ladder_.push_back(settings_.Colors);
  ChooseLook();
  MostColorsBetweenRungs();
  if (count_ >= 2) ColorsFrameByFrame();
  return std::move(result_);
}

bool TBudgetSearch::Attempt(const TBannerSettings& s, bool stopEarly, bool measure) {
  TMemoryStream out;
  double quality = 0;
  frameStarts_.assign(static_cast<size_t>(count_) + 1, 0);
  frameQualities_.assign(static_cast<size_t>(count_), 0);
  const int attempt = result_.Attempts;
  const TBannerFrameEvent watch = [&](int index, int frames, const TIndexedFrame& reduced) {
    if (progress_) {
      progress_(TBannerProgress{attempt, index + 1, frames, attempt == 0 ? &reduced : nullptr});
    }
    if (stopEarly && out.Size() > maxBytes_) throw TOverBudget{};
    // The header counts to frame 0.
    frameStarts_[static_cast<size_t>(index)] = index == 0 ? 0 : out.Size();
    if (measure) {
      const double q = FrameSimilarity(lumas_[static_cast<size_t>(index)], reduced);
      frameQualities_[static_cast<size_t>(index)] = q;
      quality += q;
    }
  };
  if (progress_) progress_(TBannerProgress{attempt, 0, count_, nullptr});
  ++result_.Attempts;
  candidate_ = TBannerBudgetResult{};
  candidate_.Settings = s;
  try {
    candidate_.Frames = ComposeWithDrawnFrames(count_, pictures_, s, watch, &out, &drawn_).Frames;
  } catch (const TOverBudget&) {
    return false;
  }
  candidate_.SmallestSize = out.Size();
  candidate_.Quality = measure ? quality / count_ : 0;
  frameStarts_.back() = out.Size() - 1;  // the trailer is the last byte
  if (out.Size() > maxBytes_) return false;
  candidate_.Bytes = out.TakeBytes();
  return true;
}

void TBudgetSearch::Adopt(TBannerBudgetResult&& better) {
  const int attempts = result_.Attempts;
  result_ = std::move(better);
  result_.Attempts = attempts;
}

TBannerSettings TBudgetSearch::LookSettings(const TLook& look, int colors) const {
  TBannerSettings s = settings_;
  s.Colors = colors;
  s.FrameColors.clear();
  s.Dither = look.Dither;
  s.Lossy = look.Lossy;
  s.PaletteRefinement = look.Refinement;
  return s;
}

// For each look the most colours of the ladder that fit (bisection; every look fits 2 colours
// nearly surely, and one that does not is left out), the best measured kept.
void TBudgetSearch::ChooseLook() {
  for (int look = 0; look < kLookCount; ++look) {
    int low = -1, high = static_cast<int>(ladder_.size());  // fits, does not fit
    TBannerBudgetResult fitted;
    bool guessed = false;  // the first probe is the rung the last look reached
    while (high - low > 1) {
      const int middle = guessed ? low + (high - low) / 2 : std::min(bestRung_, high - 1);
      guessed = true;
      if (Attempt(LookSettings(kLooks[look], ladder_[static_cast<size_t>(middle)]), true, true)) {
        low = middle;
        const int attempts = result_.Attempts;
        fitted = std::move(candidate_);
        fitted.Attempts = attempts;
      } else {
        high = middle;
      }
    }
    if (low < 0 || fitted.Quality <= result_.Quality) continue;
    Adopt(std::move(fitted));
    bestLook_ = look;
    bestRung_ = low;
  }
}

// Between the chosen rung and the next, the most colours that fit.
void TBudgetSearch::MostColorsBetweenRungs() {
  if (bestRung_ + 1 >= static_cast<int>(ladder_.size())) return;
  int low = ladder_[static_cast<size_t>(bestRung_)];
  int high = ladder_[static_cast<size_t>(bestRung_) + 1];
  while (high - low > 1) {
    const int middle = low + (high - low) / 2;
    if (Attempt(LookSettings(kLooks[bestLook_], middle), true, true)) {
      low = middle;
      Keep();
    } else {
      high = middle;
    }
  }
}

// Colours frame by frame. One count for all spends as much on a plain frame as on a busy one;
// each frame's bytes and similarity depend on its own count alone, so, measured at the rungs
// around the chosen one, the budget is handed out step by step where a step up buys the most
// similarity per byte.
void TBudgetSearch::ColorsFrameByFrame() {
  const int firstRung = std::max(0, bestRung_ - 2);
  const int lastRung = std::min(static_cast<int>(ladder_.size()) - 1, bestRung_ + 2);
  const size_t rungs = static_cast<size_t>(lastRung - firstRung + 1);
  const size_t frames = static_cast<size_t>(count_);
  std::vector<std::vector<int64_t>> bytes(frames, std::vector<int64_t>(rungs));
  std::vector<std::vector<double>> similarity(frames, std::vector<double>(rungs));
  for (size_t r = 0; r < rungs; ++r) {
    const int colors = ladder_[static_cast<size_t>(firstRung) + r];
    const bool fitted = Attempt(LookSettings(kLooks[bestLook_], colors), false, true);
    if (fitted && candidate_.Quality > result_.Quality) Keep();
    for (size_t i = 0; i < frames; ++i) {
      bytes[i][r] = frameStarts_[i + 1] - frameStarts_[i];
      similarity[i][r] = frameQualities_[i];
    }
  }
  std::vector<size_t> at(frames, 0);
  int64_t total = 1;  // the trailer
  for (size_t i = 0; i < at.size(); ++i) total += bytes[i][0];
  if (total > maxBytes_) return;
  for (;;) {
    size_t step = at.size();
    double bestGain = 0;
    for (size_t i = 0; i < at.size(); ++i) {
      if (at[i] + 1 >= rungs) continue;
      const int64_t cost = bytes[i][at[i] + 1] - bytes[i][at[i]];
      const double gain = similarity[i][at[i] + 1] - similarity[i][at[i]];
      if (total + cost > maxBytes_ || gain <= 0) continue;
      const double perByte = cost <= 0 ? 1e30 : gain / static_cast<double>(cost);
      if (step == at.size() || perByte > bestGain) {
        step = i;
        bestGain = perByte;
      }
    }
    if (step == at.size()) break;
    total += bytes[step][at[step] + 1] - bytes[step][at[step]];
    ++at[step];
  }
  TBannerSettings mixed = LookSettings(kLooks[bestLook_], kMinBannerColors);
  for (const size_t r : at) {
    mixed.FrameColors.push_back(ladder_[static_cast<size_t>(firstRung) + r]);
    mixed.Colors = std::max(mixed.Colors, mixed.FrameColors.back());
  }
  if (std::adjacent_find(mixed.FrameColors.begin(), mixed.FrameColors.end(),
                         std::not_equal_to<>()) == mixed.FrameColors.end()) {
    return;  // one count for all: measured above
  }
  if (Attempt(mixed, true, true) && candidate_.Quality > result_.Quality) Keep();
}

}  // namespace

TBannerBudgetResult ComposeBannerWithinBudget(int count, const TBannerPictureSource& pictures,
                                              const TBannerSettings& settings,
                                              const TBannerProgressEvent& progress,
                                              const TDrawnFrames* drawn) {
  CheckBannerSettings(count, settings);
  if (settings.MaxBytes <= 0) throw EInvalidGraphicOperation("Invalid size budget");
  if (drawn != nullptr && drawn->complete && drawn->frames.size() != static_cast<size_t>(count)) {
    throw EInvalidGraphicOperation("Drawn frames of another banner");
  }
  return TBudgetSearch(count, pictures, settings, progress, drawn).Run();
}

std::string TBannerBudgetResult::Describe() const {
  std::string text = std::to_string(Settings.Colors) + " colours per frame";
  if (!Settings.FrameColors.empty()) {
    const auto [fewest, most] =
        std::minmax_element(Settings.FrameColors.begin(), Settings.FrameColors.end());
    text = std::to_string(*fewest) + " to " + std::to_string(*most) + " colours per frame";
  }
  if (Settings.Dither != kMaxBannerDither) {
    text +=
        Settings.Dither == 0 ? ", no dither" : ", dither " + std::to_string(Settings.Dither) + "%";
  }
  if (Settings.Lossy > 0) text += ", lossy " + std::to_string(Settings.Lossy);
  if (Settings.PaletteRefinement > 0) text += ", palette refined";
  return text;
}

}  // namespace zazav
