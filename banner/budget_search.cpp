#include "banner/budget_search.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <thread>
#include <tuple>
#include <utility>

#include "banner/banner_writer.h"
#include "banner/drawn_frames.h"
#include "banner/frame_likeness.h"
#include "colorreduce/dib.h"
#include "platform/exceptions.h"
#include "platform/ordered_worker_pool.h"
#include "platform/stream.h"

namespace zazav {

namespace {

// Thrown through the composer to stop a composition once past the budget.
struct TOverBudget {};

using TLook = TBudgetLook;
constexpr const TBudgetLook* kLooks = kBudgetLooks;
constexpr int kLookCount = static_cast<int>(std::size(kBudgetLooks));

// The search weighs its candidates on samples of the frames: bands of kSampleBandRows rows spread
// evenly down each frame, as many as make about kSamplePixels pixels over all frames (every row of
// a banner smaller than that, which the search then measures exactly). A candidate's file size is
// estimated from its samples' coded sizes, scaled to the frames' heights and corrected by what
// the compositions of whole banners showed.
constexpr int kSampleBandRows = 8;
constexpr int64_t kSamplePixels = int64_t{1} << 20;
// Palettes are made of at most this many pixels of a frame.
constexpr int kPalettePixels = 1 << 15;
// Whole compositions a search makes after the first: each corrects the estimates, and the search
// stops once one fits within kCloseEnough of the budget.
constexpr int kMaxCompositions = 3;
constexpr double kCloseEnough = 0.03;

// The blocks around a frame's image data in the file: Graphic Control Extension (8 bytes), Image
// Descriptor (10) and the local colour table; frame 0 also carries the loop extension (19).
int64_t FrameOverhead(int index, int colors) {
  return 8 + 10 + 3 * (int64_t{1} << BitsForColorCount(colors)) + (index == 0 ? 19 : 0);
}

// What a candidate gives on the samples, frame by frame: the coded bytes of the image data scaled
// to the whole frame, and the likeness to the drawn frame.
struct TMeasure {
  std::vector<double> coded;
  std::vector<double> likeness;
};

// The choice the estimates point to.
struct TChoice {
  TBannerSettings settings;
  double quality = 0;
};

bool SameChoice(const TBannerSettings& a, const TBannerSettings& b) {
  return a.Colors == b.Colors && a.FrameColors == b.FrameColors && a.Dither == b.Dither &&
         a.Lossy == b.Lossy && a.PaletteRefinement == b.PaletteRefinement;
}

int ResolveThreads(int requested, int count) {
  int threads = requested;
  if (threads == 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(threads, 1, count);
}

// One search: the attempts it makes, the best result so far and the drawn frames they share.
class TBudgetSearch {
 public:
  TBudgetSearch(int count, const TBannerPictureSource& pictures, const TBannerSettings& settings,
                const TBannerProgressEvent& progress);
  TBannerBudgetResult Run();

 private:
  // Composes the whole banner with s into candidate_; true when the file fits. With stopEarly the
  // composition ends as soon as the frames written pass the budget. Afterwards the estimates are
  // corrected by the frames written (when sampled).
  bool Compose(const TBannerSettings& s, bool stopEarly);
  // s on the samples, frame by frame (an attempt of its own).
  TMeasure MeasureSamples(const TBannerSettings& s);
  // A look at one colour count on the samples, measured once.
  const TMeasure& Measure(int look, int colors);
  // The estimated file size with colours[i] for frame i, and the mean likeness.
  double EstimatedSize(const std::vector<int>& colors,
                       const std::vector<const TMeasure*>& measures) const;
  bool Fits(int look, int colors);
  double Quality(int look, int colors) { return Mean(Measure(look, colors).likeness); }
  static double Mean(const std::vector<double>& values);

  void PrepareSamples();
  // The best-looking candidate the estimates say fits: for each look the most colours of the
  // ladder that fit, the best kept; then the most colours between that rung and the next; then
  // colours frame by frame. False when no candidate fits.
  bool Choose(TChoice* choice);
  TBannerSettings LookSettings(const TLook& look, int colors) const;

  void Keep(double quality);

  const int count_;
  const TBannerPictureSource& pictures_;
  const TBannerSettings& settings_;
  const int64_t maxBytes_;
  const TBannerProgressEvent& progress_;
  TDrawnFrames drawn_;
  TBannerBudgetResult result_;
  TBannerBudgetResult candidate_;
  // Of the last composition: where each frame's bytes start in the file (the header counts to
  // none; the last entry is where the trailer starts) and how many frames were written.
  std::vector<int64_t> frameStarts_;
  int written_ = 0;
  int64_t header_ = 0;  // the bytes before frame 0
  // The samples, their luma, and each frame's rows per sampled row.
  std::vector<TDrawnFrame> samples_;
  std::vector<std::vector<uint8_t>> sampleLumas_;
  std::vector<double> scale_;
  bool sampled_ = false;  // the samples are not the whole frames
  // What the compositions showed of the coded bytes against the estimate.
  double correction_ = 1;
  double target_ = 0;  // the estimate a candidate must stay within
  std::map<std::pair<int, int>, TMeasure> measures_;
  std::vector<int> ladder_;  // the colour counts tried first
};

TBudgetSearch::TBudgetSearch(int count, const TBannerPictureSource& pictures,
                             const TBannerSettings& settings, const TBannerProgressEvent& progress)
    : count_(count),
      pictures_(pictures),
      settings_(settings),
      maxBytes_(settings.MaxBytes),
      progress_(progress) {
  drawn_.frames.resize(static_cast<size_t>(count));
}

TBannerBudgetResult TBudgetSearch::Run() {
  // The first composition reads and draws every picture; the others take the drawn frames.
  if (Compose(settings_, false)) {
    Keep(0);
    return std::move(result_);
  }
  drawn_.complete = true;
  PrepareSamples();
  target_ = static_cast<double>(maxBytes_) * (sampled_ ? 1 - kCloseEnough / 3 : 1);
  if (sampled_) {
    // The first correction: the banner as given against its samples.
    const TMeasure plain = MeasureSamples(settings_);
    double coded = 0, estimated = 0;
    for (int i = 0; i < count_; ++i) {
      const auto f = static_cast<size_t>(i);
      coded += static_cast<double>(frameStarts_[f + 1] - frameStarts_[f] -
                                   FrameOverhead(i, BannerFrameColors(settings_, i)));
      estimated += plain.coded[f];
    }
    if (estimated > 0 && coded > 0) correction_ = coded / estimated;
  }
  for (int c : kBudgetColorLadder) {
    if (c <= settings_.Colors) ladder_.push_back(c);
  }
  if (ladder_.back() != settings_.Colors) ladder_.push_back(settings_.Colors);

  // The most compact setting: when even that does not fit, nothing does. Composed at once unless
  // the estimate says it fits with room to spare.
  const int floorLook = kLookCount - 1;
  bool floorComposed = false;
  const auto composeFloor = [&] {
    floorComposed = true;
    if (!Compose(LookSettings(kLooks[floorLook], kMinBannerColors), false)) return false;
    Keep(Quality(floorLook, kMinBannerColors));
    return true;
  };
  std::vector<int> floorColors(static_cast<size_t>(count_), kMinBannerColors);
  std::vector<const TMeasure*> floorMeasures(static_cast<size_t>(count_),
                                             &Measure(floorLook, kMinBannerColors));
  if (!sampled_ || EstimatedSize(floorColors, floorMeasures) > 0.9 * target_) {
    if (!composeFloor()) {
      Keep(0);
      result_.Bytes.clear();
      return std::move(result_);
    }
  }
  std::vector<TBannerSettings> composed;
  for (int round = 0; round < kMaxCompositions; ++round) {
    TChoice choice;
    if (!Choose(&choice)) break;
    bool again = false;
    for (const TBannerSettings& s : composed) again = again || SameChoice(s, choice.settings);
    if (again) {
      if (!result_.Bytes.empty()) break;
      target_ *= 1 - kCloseEnough;  // the estimate keeps missing: aim lower
      continue;
    }
    composed.push_back(choice.settings);
    const bool fits = Compose(choice.settings, true);
    if (fits && choice.quality > result_.Quality) Keep(choice.quality);
    if (fits && static_cast<double>(candidate_.SmallestSize) >=
                    static_cast<double>(maxBytes_) * (1 - kCloseEnough)) {
      break;
    }
    if (!sampled_ && fits) break;  // the estimates were exact
  }
  if (result_.Bytes.empty() && (floorComposed || !composeFloor())) {
    Keep(0);
    result_.Bytes.clear();
  }
  return std::move(result_);
}

bool TBudgetSearch::Compose(const TBannerSettings& s, bool stopEarly) {
  TMemoryStream out;
  frameStarts_.assign(static_cast<size_t>(count_) + 1, 0);
  written_ = 0;
  const int attempt = result_.Attempts;
  const TBannerFrameEvent watch = [&](int index, int frames, const TIndexedFrame& reduced) {
    if (progress_) {
      progress_(TBannerProgress{attempt, index + 1, frames, attempt == 0 ? &reduced : nullptr});
    }
    if (index == 0) header_ = out.Size();
    frameStarts_[static_cast<size_t>(index)] = out.Size();
    written_ = index;
    if (stopEarly && out.Size() > maxBytes_) throw TOverBudget{};
  };
  if (progress_) progress_(TBannerProgress{attempt, 0, count_, nullptr});
  ++result_.Attempts;
  candidate_ = TBannerBudgetResult{};
  candidate_.Settings = s;
  bool stopped = false;
  try {
    candidate_.Frames = ComposeWithDrawnFrames(count_, pictures_, s, watch, &out, &drawn_).Frames;
    written_ = count_;
    frameStarts_.back() = out.Size() - 1;  // the trailer is the last byte
  } catch (const TOverBudget&) {
    stopped = true;
  }
  if (attempt > 0 && sampled_ && written_ > 0) {
    // The estimates against the frames written.
    double coded = 0, estimated = 0;
    for (int i = 0; i < written_; ++i) {
      const auto f = static_cast<size_t>(i);
      const int colors = BannerFrameColors(s, i);
      coded +=
          static_cast<double>(frameStarts_[f + 1] - frameStarts_[f] - FrameOverhead(i, colors));
      const auto look =
          std::find_if(std::begin(kBudgetLooks), std::end(kBudgetLooks), [&](const TLook& l) {
            return l.Dither == s.Dither && l.Lossy == s.Lossy &&
                   l.Refinement == s.PaletteRefinement;
          });
      const auto found = measures_.find({static_cast<int>(look - kBudgetLooks), colors});
      if (found == measures_.end()) return !stopped && out.Size() <= maxBytes_;
      estimated += found->second.coded[f];
    }
    if (estimated > 0 && coded > 0) correction_ = coded / estimated;
  }
  if (stopped) return false;
  candidate_.SmallestSize = out.Size();
  if (out.Size() > maxBytes_) return false;
  candidate_.Bytes = out.TakeBytes();
  return true;
}

void TBudgetSearch::PrepareSamples() {
  const int width = drawn_.frames[0]->Width(), height = drawn_.frames[0]->Height();
  const int64_t rows = (kSamplePixels / count_ + width - 1) / width;
  const int bands = static_cast<int>((rows + kSampleBandRows - 1) / kSampleBandRows);
  sampled_ = static_cast<int64_t>(bands) * kSampleBandRows < height;
  samples_.resize(static_cast<size_t>(count_));
  sampleLumas_.resize(static_cast<size_t>(count_));
  scale_.assign(static_cast<size_t>(count_), 1.0);
  for (int i = 0; i < count_; ++i) {
    const auto f = static_cast<size_t>(i);
    const TDrawnFrame& frame = drawn_.frames[f];
    drawn_.paletteSources.push_back(PaletteSource(frame, kPalettePixels));
    if (!sampled_) {
      samples_[f] = frame;
    } else {
      auto sample =
          std::make_shared<TBitmap>(width, bands * kSampleBandRows, TPixelFormat::pf24bit);
      for (int b = 0; b < bands; ++b) {
        // Band b is centred on the middle of the b-th of `bands` equal stripes.
        const int top = std::clamp(
            static_cast<int>((2 * b + 1) * int64_t{height} / (2 * bands)) - kSampleBandRows / 2, 0,
            height - kSampleBandRows);
        for (int y = 0; y < kSampleBandRows; ++y) {
          std::copy_n(frame->ScanLine(top + y), static_cast<size_t>(width) * 3,
                      sample->ScanLine(b * kSampleBandRows + y));
        }
      }
      scale_[f] = static_cast<double>(height) / (bands * kSampleBandRows);
      samples_[f] = std::move(sample);
    }
    sampleLumas_[f] = FrameLuma(*samples_[f]);
  }
}

TMeasure TBudgetSearch::MeasureSamples(const TBannerSettings& s) {
  TMeasure measure;
  measure.coded.assign(static_cast<size_t>(count_), 0);
  measure.likeness.assign(static_cast<size_t>(count_), 0);
  const int attempt = result_.Attempts++;
  if (progress_) progress_(TBannerProgress{attempt, 0, count_, nullptr});
  const TReduction reduction{
      s.Dither, s.Lossy, s.Dither == kMaxBannerDither && s.Lossy == 0 && s.PaletteRefinement == 0};
  struct TNoState {};
  struct TSampled {
    double coded = 0, likeness = 0;
  };
  RunInOrder<TNoState, TSampled>(
      count_, ResolveThreads(settings_.Threads, count_),
      [&](TNoState&, int i) {
        const auto f = static_cast<size_t>(i);
        const int colors = BannerFrameColors(s, i);
        const HPALETTE palette = drawn_.Palette(i, colors, s.PaletteRefinement);
        const std::vector<TIndexedFrame> reduced = ReduceFrames(
            std::span<const TDrawnFrame>(&samples_[f], 1), std::span<const HPALETTE>(&palette, 1),
            std::span<const int>(&colors, 1), reduction);
        return TSampled{
            static_cast<double>(TBannerWriter::EncodeFrame(reduced[0]).size()) * scale_[f],
            FrameSimilarity(sampleLumas_[f], reduced[0])};
      },
      [&](int i, TSampled sampled) {
        measure.coded[static_cast<size_t>(i)] = sampled.coded;
        measure.likeness[static_cast<size_t>(i)] = sampled.likeness;
        if (progress_) progress_(TBannerProgress{attempt, i + 1, count_, nullptr});
      });
  return measure;
}

const TMeasure& TBudgetSearch::Measure(int look, int colors) {
  const auto key = std::make_pair(look, colors);
  auto found = measures_.find(key);
  if (found == measures_.end()) {
    found = measures_.emplace(key, MeasureSamples(LookSettings(kLooks[look], colors))).first;
  }
  return found->second;
}

double TBudgetSearch::Mean(const std::vector<double>& values) {
  double total = 0;
  for (const double v : values) total += v;
  return values.empty() ? 0 : total / static_cast<double>(values.size());
}

double TBudgetSearch::EstimatedSize(const std::vector<int>& colors,
                                    const std::vector<const TMeasure*>& measures) const {
  double size = static_cast<double>(header_) + 1;  // and the trailer
  for (int i = 0; i < count_; ++i) {
    const auto f = static_cast<size_t>(i);
    size += static_cast<double>(FrameOverhead(i, colors[f])) + correction_ * measures[f]->coded[f];
  }
  return size;
}

bool TBudgetSearch::Fits(int look, int colors) {
  const TMeasure& measure = Measure(look, colors);
  return EstimatedSize(std::vector<int>(static_cast<size_t>(count_), colors),
                       std::vector<const TMeasure*>(static_cast<size_t>(count_), &measure)) <=
         target_;
}

bool TBudgetSearch::Choose(TChoice* choice) {
  // For each look the most colours of the ladder that fit (bisection; every look fits 2 colours
  // nearly surely, and one that does not is left out), the best-looking kept.
  const int rungs = static_cast<int>(ladder_.size());
  int bestLook = -1, bestRung = 0;
  double bestQuality = 0;
  int guess = 0;
  for (int look = 0; look < kLookCount; ++look) {
    int low = -1, high = rungs;  // fits, does not fit
    bool guessed = false;        // the first probe is the rung the last look reached
    while (high - low > 1) {
      const int middle = guessed ? low + (high - low) / 2 : std::min(guess, high - 1);
      guessed = true;
      if (Fits(look, ladder_[static_cast<size_t>(middle)])) {
        low = middle;
      } else {
        high = middle;
      }
    }
    if (low < 0) continue;
    guess = low;
    const double quality = Quality(look, ladder_[static_cast<size_t>(low)]);
    if (bestLook >= 0 && quality <= bestQuality) continue;
    bestLook = look;
    bestRung = low;
    bestQuality = quality;
  }
  if (bestLook < 0) return false;

  // Between the chosen rung and the next, the most colours that fit.
  std::vector<int> counts;  // the colour counts frame by frame weighs
  for (int r = std::max(0, bestRung - 2); r <= std::min(rungs - 1, bestRung + 2); ++r) {
    counts.push_back(ladder_[static_cast<size_t>(r)]);
  }
  int bestColors = ladder_[static_cast<size_t>(bestRung)];
  if (bestRung + 1 < rungs) {
    int low = bestColors, high = ladder_[static_cast<size_t>(bestRung) + 1];
    while (high - low > 1) {
      const int middle = low + (high - low) / 2;
      if (Fits(bestLook, middle)) {
        low = middle;
      } else {
        high = middle;
      }
    }
    if (low != bestColors) {
      bestColors = low;
      bestQuality = Quality(bestLook, low);
      counts.push_back(low);
      std::sort(counts.begin(), counts.end());
    }
  }
  choice->settings = LookSettings(kLooks[bestLook], bestColors);
  choice->quality = bestQuality;
  if (count_ < 2) return true;

  // Colours frame by frame. One count for all spends as much on a plain frame as on a busy one;
  // each frame's bytes and likeness depend on its own count alone, so, measured at the counts
  // around the chosen one, the budget is handed out step by step where a step up buys the most
  // likeness per byte.
  std::vector<const TMeasure*> measures;
  for (const int colors : counts) measures.push_back(&Measure(bestLook, colors));
  const auto frames = static_cast<size_t>(count_);
  const auto bytes = [&](size_t frame, size_t at) {
    return static_cast<double>(FrameOverhead(static_cast<int>(frame), counts[at])) +
           correction_ * measures[at]->coded[frame];
  };
  std::vector<size_t> at(frames, 0);
  double total = static_cast<double>(header_) + 1;
  for (size_t i = 0; i < frames; ++i) total += bytes(i, 0);
  if (total > target_) return true;
  for (;;) {
    size_t step = frames;
    double bestGain = 0;
    for (size_t i = 0; i < frames; ++i) {
      if (at[i] + 1 >= counts.size()) continue;
      const double cost = bytes(i, at[i] + 1) - bytes(i, at[i]);
      const double gain = measures[at[i] + 1]->likeness[i] - measures[at[i]]->likeness[i];
      if (total + cost > target_ || gain <= 0) continue;
      const double perByte = cost <= 0 ? 1e30 : gain / cost;
      if (step == frames || perByte > bestGain) {
        step = i;
        bestGain = perByte;
      }
    }
    if (step == frames) break;
    total += bytes(step, at[step] + 1) - bytes(step, at[step]);
    ++at[step];
  }
  TBannerSettings mixed = LookSettings(kLooks[bestLook], kMinBannerColors);
  double quality = 0;
  for (size_t i = 0; i < frames; ++i) {
    mixed.FrameColors.push_back(counts[at[i]]);
    mixed.Colors = std::max(mixed.Colors, mixed.FrameColors.back());
    quality += measures[at[i]]->likeness[i];
  }
  quality /= static_cast<double>(frames);
  if (std::adjacent_find(mixed.FrameColors.begin(), mixed.FrameColors.end(),
                         std::not_equal_to<>()) == mixed.FrameColors.end() ||
      quality <= bestQuality) {
    return true;  // one count for all
  }
  choice->settings = std::move(mixed);
  choice->quality = quality;
  return true;
}

void TBudgetSearch::Keep(double quality) {
  const int attempts = result_.Attempts;
  result_ = std::move(candidate_);
  result_.Attempts = attempts;
  result_.Quality = quality;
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

}  // namespace
TBannerBudgetResult ComposeBannerWithinBudget(int count, const TBannerPictureSource& pictures,
                                              const TBannerSettings& settings,
                                              const TBannerProgressEvent& progress) {
  CheckBannerSettings(count, settings);
  if (settings.MaxBytes <= 0) throw EInvalidGraphicOperation("Invalid size budget");
  return TBudgetSearch(count, pictures, settings, progress).Run();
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
