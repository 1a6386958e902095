#include "banner/budget_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <span>
#include <thread>
#include <tuple>
#include <utility>

#include "banner/banner_writer.h"
#include "banner/drawn_frames.h"
#include "banner/frame_likeness.h"
#include "colorreduce/dib.h"
#include "colorreduce/dither.h"
#include "platform/exceptions.h"
#include "platform/ordered_worker_pool.h"
#include "platform/stream.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zazav {

namespace {

// Thrown through the composer to stop a composition once past the budget.
struct TOverBudget {};

using TLook = TBudgetLook;
constexpr const TBudgetLook* kLooks = kBudgetLooks;
constexpr int kLookCount = static_cast<int>(std::size(kBudgetLooks));

// The search weighs its candidates on samples of the frames: bands of kSampleBandRows rows spread
// evenly down each frame, as many as make about the limits' SamplePixels over all frames (every
// row of a banner smaller than that, which the search then measures exactly). A candidate's file
// size is estimated from its samples' coded sizes, scaled to the frames' heights and corrected by
// what the compositions of whole banners showed.
constexpr int kSampleBandRows = 8;
// Palettes are made of at most this many pixels of a frame.
constexpr int kPalettePixels = 1 << 15;
// Whole compositions a search makes after the first: each corrects the estimates, and the search
// stops once one fits within kCloseEnough of the budget. Estimated sizes aim kFirstMargin below
// the budget before the first (corrected on a few whole frames only), kMargin after.
constexpr int kMaxCompositions = 3;
constexpr double kCloseEnough = 0.05;
constexpr double kFirstMargin = 0.035;
constexpr double kMargin = 0.015;
// Whole frames the search makes side by side on one thread.
constexpr int kFramesTogether = 2;
// Rounds of raising frames' colours on exact whole-frame sizes, after a whole composition.
constexpr int kUpRounds = 3;

// The output of a composition that counts only when past the budget: it keeps the bytes written
// while they fit in `limit`, then drops them and only counts (a file larger than the budget is of
// no use, and at large sizes it is many times the budget). Written front to back only.
class TBudgetStream : public TStream {
 public:
  explicit TBudgetStream(int64_t limit) : limit_(limit) {}

  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t count) override {
    size_ += static_cast<int64_t>(count);
    if (size_ > limit_) {
      std::vector<uint8_t>().swap(bytes_);
    } else {
      const auto* p = static_cast<const uint8_t*>(buffer);
      bytes_.insert(bytes_.end(), p, p + count);
    }
    return count;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    if (offset != 0 || origin == TSeekOrigin::soBeginning) {
      throw EInvalidGraphicOperation("A budget stream is written front to back only");
    }
    return size_;
  }
  int64_t Size() override { return size_; }
  // The bytes written, when they fit.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

 private:
  const int64_t limit_;
  int64_t size_ = 0;
  std::vector<uint8_t> bytes_;
};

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
  TBannerLikeness quality;
  // The look, and the colour counts measured around the chosen one that frames may take.
  int look = 0;
  std::vector<int> counts;
};

bool SameChoice(const TBannerSettings& a, const TBannerSettings& b) {
  return a.Colors == b.Colors && a.FrameColors == b.FrameColors && a.Dither == b.Dither &&
         a.Lossy == b.Lossy && a.PaletteRefinement == b.PaletteRefinement && a.Palette == b.Palette;
}

// Gives the memory freed so far back to the system. The drawing of the pictures and each attempt
// free many large blocks, which the C library keeps, scattered, in the pools of the threads that
// freed them, while the next attempt's threads take fresh memory beside them.
void ReleaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// How much a frame's gain in likeness counts beside the others' when colours are handed out: the
// weaker the frame against the mean, the more, up to 16 times (a frame 3.4 % below the mean counts
// twice, 10 % below 8 times), so that the weakest frames are raised first and the mean
// after.
double StepWeight(double likeness, double mean) {
  if (likeness <= 0) return 4;
  return std::min(16.0, std::pow(std::max(1.0, mean / likeness), 20));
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
                const TBannerProgressEvent& progress, const TDrawnFrames* drawn,
                const TBudgetSearchLimits& limits);
  TBannerBudgetResult Run();

 private:
  // Composes the whole banner with s into candidate_; true when the file fits. With stopEarly the
  // composition ends as soon as the frames written pass the budget. Afterwards the estimates are
  // corrected by the frames written (when sampled).
  bool Compose(const TBannerSettings& s, bool stopEarly);
  // The end of Compose: the candidate's size and bytes when it fits.
  bool Fitted(TBudgetStream& out, bool stopped);
  // Compose from the frames of earlier compositions: a frame made with the same colours and look
  // is taken as it is in the file, the others are made anew.
  void Splice(const TBannerSettings& s, bool stopEarly, int attempt, TBudgetStream& out);
  // Frame i made with s as the file holds it (its blocks from the Graphic Control Extension on).
  std::vector<uint8_t> MakeFrameBlocks(const TBannerSettings& s, int i);
  // Every frame with its colours in s: (index, colours).
  std::vector<std::pair<int, int>> FramesOf(const TBannerSettings& s) const {
    std::vector<std::pair<int, int>> frames;
    for (int i = 0; i < count_; ++i) frames.emplace_back(i, BannerFrameColors(s, i));
    return frames;
  }
  // Frames (index, colours) made side by side with the look of s, as the file holds them.
  std::vector<std::vector<uint8_t>> MakeFramesBlocks(const TBannerSettings& s,
                                                     std::span<const std::pair<int, int>> frames);
  // Keeps the frames of the composition just made in `out` (when it kept them) for Splice.
  void KeepFrameBlocks(const TBannerSettings& s, const TBudgetStream& out);
  // s on the samples, frame by frame (an attempt of its own).
  // With whole, frames `step` apart from frame 0 are reduced and coded whole (the others are
  // left at 0), to correct the estimates.
  TMeasure MeasureSamples(const TBannerSettings& s, bool whole = false, int step = 1);
  // Corrects the estimates by frames of s reduced and coded whole.
  void CorrectOnWholeFrames(const TBannerSettings& s);
  // The measure on the samples of frame i's look and colours in s; nullptr when not measured.
  const TMeasure* MeasureOf(const TBannerSettings& s, int i);
  // A look at one colour count on the samples, measured once.
  const TMeasure& Measure(int look, int colors);
  // The estimated file size with colours[i] for frame i, and the mean likeness.
  double EstimatedSize(const std::vector<int>& colors,
                       const std::vector<const TMeasure*>& measures) const;
  bool Fits(int look, int colors);
  TBannerLikeness Quality(int look, int colors) {
    return BannerLikeness(Measure(look, colors).likeness);
  }

  void PrepareSamples();
  // After a whole composition of choice: frame by frame, colours down while the file is larger
  // than the budget and up while a step fits, each step measured on the whole frame.
  void Adjust(TChoice* choice);
  // Frame i's blocks with colors colours and the look, made once.
  const std::vector<uint8_t>& Blocks(int look, int colors, int i);
  // Makes the blocks of frames (frame, colours) with the look side by side, those not made yet.
  void MakeBlocks(int look, const std::vector<std::pair<int, int>>& frames);
  // The best-looking candidate the estimates say fits: for each look the most colours of the
  // ladder that fit, the best kept; then the most colours between that rung and the next; then
  // colours frame by frame (for a banner measured whole, of the two best looks, the better
  // kept). False when no candidate fits.
  bool Choose(TChoice* choice);
  // The choice of a look at the most colours of the ladder that fit (bestRung, whose likeness is
  // bestQuality): the most colours up to the next rung, then colours frame by frame.
  void Mix(int bestLook, int bestRung, TBannerLikeness bestQuality, TChoice* choice);
  TBannerSettings LookSettings(const TLook& look, int colors) const;

  void Keep(const TBannerLikeness& quality);

  const int count_;
  const TBannerPictureSource& pictures_;
  const TBannerSettings& settings_;
  const int64_t maxBytes_;
  const TBannerProgressEvent& progress_;
  const TBudgetSearchLimits limits_;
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
  std::vector<TFrameReference> sampleReferences_;
  std::vector<double> scale_;
  bool sampled_ = false;  // the samples are not the whole frames
  // What the compositions showed of the coded bytes against the estimate.
  double correction_ = 1;
  double target_ = 0;  // the estimate a candidate must stay within
  std::map<std::pair<int, int>, TMeasure> measures_;
  std::vector<int> ladder_;  // the colour counts tried first
  // The frames of the compositions so far as the file holds them, each with what it was made with
  // (colours, dither, lossy distance, refinement); empty before the first.
  using TFrameKey = std::tuple<int, int, int, int, TBannerPalette>;
  std::vector<std::map<TFrameKey, std::vector<uint8_t>>> frameBlocks_;
  static TFrameKey KeyOf(const TBannerSettings& s, int i) {
    return {BannerFrameColors(s, i), s.Dither, s.Lossy, s.PaletteRefinement, s.Palette};
  }
};

TBudgetSearch::TBudgetSearch(int count, const TBannerPictureSource& pictures,
                             const TBannerSettings& settings, const TBannerProgressEvent& progress,
                             const TDrawnFrames* drawn, const TBudgetSearchLimits& limits)
    : count_(count),
      pictures_(pictures),
      settings_(settings),
      maxBytes_(settings.MaxBytes),
      progress_(progress),
      limits_(limits) {
  drawn_.frames.resize(static_cast<size_t>(count));
  // Held whole, the drawn frames of a large banner would take several times the memory of a
  // composition, which holds only the frames in hand.
  if (int64_t{count} * settings.Width * settings.Height * 3 > limits.WholeFrameBytes) {
    drawn_.SetCompact(count, settings.Width, settings.Height);
  }
  // Frames drawn for this banner already: the first composition takes them in place of drawing.
  if (drawn != nullptr && drawn->complete) {
    drawn_.handed = drawn->frames;
  }
}

TBannerBudgetResult TBudgetSearch::Run() {
  // The first composition reads and draws every picture; the others take the drawn frames.
  PrepareSamples();
  if (Compose(settings_, false)) {
    Keep({});
    return std::move(result_);
  }
  drawn_.complete = true;
  drawn_.drawOnly = false;
  drawn_.handed = {};
  ReleaseFreeMemory();
  drawn_.onHold = nullptr;
  target_ = static_cast<double>(maxBytes_) * (sampled_ ? 1 - kFirstMargin : 1);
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
      Keep({});
      result_.Bytes.clear();
      return std::move(result_);
    }
  }
  std::vector<TBannerSettings> composed;
  for (int round = 0; round < kMaxCompositions; ++round) {
    TChoice choice;
    if (!Choose(&choice)) break;
    if (sampled_ && round == 0) {
      // Small samples code worse than whole frames, the more so the fewer the colours: the
      // estimates are corrected on whole frames before the first whole banner.
      CorrectOnWholeFrames(choice.settings);
      if (!Choose(&choice)) break;
    }
    bool again = false;
    for (const TBannerSettings& s : composed) again = again || SameChoice(s, choice.settings);
    if (again) {
      if (!result_.Bytes.empty()) break;
      target_ *= 1 - kCloseEnough;  // the estimate keeps missing: aim lower
      continue;
    }
    composed.push_back(choice.settings);
    if (sampled_) {
      // The whole frames of the choice made two at a time on each thread (a composition would
      // make up to four at a time on each, which at large sizes takes more memory than the rest
      // of the search), then put together as a composition.
      MakeBlocks(choice.look, FramesOf(choice.settings));
    }
    bool fits = Compose(choice.settings, !sampled_);
    if (sampled_) {
      // Every frame of it is known: the sizes are exact from here.
      const TBannerSettings made = choice.settings;
      Adjust(&choice);
      if (!SameChoice(made, choice.settings)) {
        composed.push_back(choice.settings);
        fits = Compose(choice.settings, true);
      }
    }
    if (sampled_ && round == 0) target_ = static_cast<double>(maxBytes_) * (1 - kMargin);
    if (fits &&
        choice.quality.Score() > TBannerLikeness{result_.Quality, result_.WorstQuality}.Score()) {
      Keep(choice.quality);
    }
    if (fits && static_cast<double>(candidate_.SmallestSize) >=
                    static_cast<double>(maxBytes_) * (1 - kCloseEnough)) {
      break;
    }
    if (!sampled_ && fits) break;  // the estimates were exact
  }
  if (result_.Bytes.empty() && (floorComposed || !composeFloor())) {
    Keep({});
    result_.Bytes.clear();
  }
  return std::move(result_);
}

bool TBudgetSearch::Compose(const TBannerSettings& s, bool stopEarly) {
  ReleaseFreeMemory();
  // Kept up to twice the budget, for the frames that later compositions take again.
  TBudgetStream out(2 * maxBytes_);
  frameStarts_.assign(static_cast<size_t>(count_) + 1, 0);
  written_ = 0;
  const int attempt = result_.Attempts;
  if (progress_) progress_(TBannerProgress{attempt, 0, count_, nullptr});
  ++result_.Attempts;
  candidate_ = TBannerBudgetResult{};
  candidate_.Settings = s;
  bool stopped = false;
  try {
    if (!frameBlocks_.empty()) {
      Splice(s, stopEarly, attempt, out);
      candidate_.Frames = count_;
    } else {
      const TBannerFrameEvent watch = [&](int index, int frames, const TIndexedFrame& reduced) {
        if (reduced.Pixels.empty()) {
          // Drawn only, for the search that has begun.
          if (progress_) progress_(TBannerProgress{attempt + 1, index + 1, frames, nullptr});
          return;
        }
        if (progress_) {
          progress_(TBannerProgress{attempt, index + 1, frames, attempt == 0 ? &reduced : nullptr});
        }
        if (index == 0) header_ = out.Size();
        frameStarts_[static_cast<size_t>(index)] = out.Size();
        written_ = index;
        if (out.Size() > maxBytes_) {
          if (stopEarly) throw TOverBudget{};
          // The first composition goes on only to draw the frames still to come.
          if (!drawn_.complete) drawn_.drawOnly = true;
        }
      };
      candidate_.Frames = ComposeWithDrawnFrames(count_, pictures_, s, watch, &out, &drawn_).Frames;
    }
    written_ = count_;
    frameStarts_.back() = out.Size() - 1;  // the trailer is the last byte
  } catch (const TOverBudget&) {
    stopped = true;
  }
  if (attempt > 0) KeepFrameBlocks(s, out);
  if (attempt > 0 && sampled_ && written_ > 0) {
    // The estimates against the frames written.
    double coded = 0, estimated = 0;
    for (int i = 0; i < written_; ++i) {
      const auto f = static_cast<size_t>(i);
      const TMeasure* measure = MeasureOf(s, i);
      if (measure == nullptr || measure->coded[f] <= 0) return Fitted(out, stopped);
      const double frameCoded = static_cast<double>(frameStarts_[f + 1] - frameStarts_[f] -
                                                    FrameOverhead(i, BannerFrameColors(s, i)));
      coded += frameCoded;
      estimated += measure->coded[f];
    }
    if (coded > 0) correction_ = coded / estimated;
  }
  return Fitted(out, stopped);
}

const std::vector<uint8_t>& TBudgetSearch::Blocks(int look, int colors, int i) {
  const TBannerSettings s = LookSettings(kLooks[look], colors);
  frameBlocks_.resize(static_cast<size_t>(count_));
  auto& blocks = frameBlocks_[static_cast<size_t>(i)];
  auto found = blocks.find(KeyOf(s, i));
  if (found == blocks.end()) found = blocks.emplace(KeyOf(s, i), MakeFrameBlocks(s, i)).first;
  return found->second;
}

void TBudgetSearch::MakeBlocks(int look, const std::vector<std::pair<int, int>>& frames) {
  frameBlocks_.resize(static_cast<size_t>(count_));
  std::vector<std::pair<int, int>> missing;
  for (const auto& [i, colors] : frames) {
    if (!frameBlocks_[static_cast<size_t>(i)].contains(
            KeyOf(LookSettings(kLooks[look], colors), i))) {
      missing.emplace_back(i, colors);
    }
  }
  // Made two at a time on each thread, side by side: nearly as fast as the composer's groups, in
  // less memory.
  struct TNoState {};
  const int count = static_cast<int>(missing.size());
  const int tasks = (count + kFramesTogether - 1) / kFramesTogether;
  const TBannerSettings s = LookSettings(kLooks[look], kMinBannerColors);
  RunInOrder<TNoState, std::vector<std::vector<uint8_t>>>(
      tasks, ResolveThreads(settings_.Threads, std::max(1, tasks)),
      [&](TNoState&, int t) {
        const auto first = static_cast<size_t>(t) * kFramesTogether;
        const size_t size = std::min<size_t>(kFramesTogether, missing.size() - first);
        return MakeFramesBlocks(s, std::span(missing).subspan(first, size));
      },
      [&](int t, std::vector<std::vector<uint8_t>> blocks) {
        for (size_t n = 0; n < blocks.size(); ++n) {
          const size_t k = static_cast<size_t>(t) * kFramesTogether + n;
          const auto [i, colors] = missing[k];
          frameBlocks_[static_cast<size_t>(i)][KeyOf(LookSettings(kLooks[look], colors), i)] =
              std::move(blocks[n]);
          // Whole frames take a while at large sizes: the progress goes on with them.
          if (progress_) {
            progress_(TBannerProgress{result_.Attempts, static_cast<int>(k) + 1, count, nullptr});
          }
        }
      });
}

void TBudgetSearch::Adjust(TChoice* choice) {
  const auto frames = static_cast<size_t>(count_);
  // The counts around the choice, and the next two rungs of the ladder above them: the whole frames
  // may show room the samples did not.
  std::vector<int> counts = choice->counts;
  for (int k = 0; k < 2; ++k) {
    const auto above = std::upper_bound(ladder_.begin(), ladder_.end(), counts.back());
    if (above != ladder_.end()) counts.push_back(*above);
  }
  std::vector<const TMeasure*> measures;
  for (const int colors : counts) measures.push_back(&Measure(choice->look, colors));
  std::vector<size_t> at(frames);
  for (size_t i = 0; i < frames; ++i) {
    const int colors = BannerFrameColors(choice->settings, static_cast<int>(i));
    at[i] = static_cast<size_t>(std::find(counts.begin(), counts.end(), colors) - counts.begin());
    if (at[i] == counts.size()) return;
  }
  // The whole frames at the chosen counts (made before the choice's composition).
  MakeBlocks(choice->look, FramesOf(choice->settings));
  const auto exact = [&](size_t i, size_t a) {
    return static_cast<double>(Blocks(choice->look, counts[a], static_cast<int>(i)).size());
  };
  const auto estimated = [&](size_t i, size_t a) {
    return static_cast<double>(FrameOverhead(static_cast<int>(i), counts[a])) +
           correction_ * measures[a]->coded[i];
  };
  const auto budget = static_cast<double>(maxBytes_);
  double total = static_cast<double>(header_) + 1;
  for (size_t i = 0; i < frames; ++i) total += exact(i, at[i]);
  struct TStep {
    double score;
    size_t frame, to;
  };
  // A plan of steps, from the present counts: each frame's count, its exact size over its
  // estimate (which scales its other estimates), and the planned file size and likeness in all.
  struct TPlan {
    std::vector<size_t> at;
    std::vector<double> ratio;
    double total = 0, likenessTotal = 0;
  };
  const auto startPlan = [&] {
    TPlan p{at, std::vector<double>(frames), total, 0};
    for (size_t i = 0; i < frames; ++i) {
      p.ratio[i] = exact(i, at[i]) / estimated(i, at[i]);
      p.likenessTotal += measures[at[i]]->likeness[i];
    }
    return p;
  };
  // Makes the frames a plan changes side by side and takes it, with their exact sizes; false when
  // it changes none.
  const auto takePlan = [&](const std::vector<size_t>& plan) {
    std::vector<std::pair<int, int>> made;
    for (size_t i = 0; i < frames; ++i) {
      if (plan[i] != at[i]) made.emplace_back(static_cast<int>(i), counts[plan[i]]);
    }
    if (made.empty()) return false;
    MakeBlocks(choice->look, made);
    for (size_t i = 0; i < frames; ++i) {
      total += exact(i, plan[i]) - exact(i, at[i]);
      at[i] = plan[i];
    }
    return true;
  };
  // Down, where a step loses the least likeness per byte it saves: planned on the estimates, each
  // frame's scaled by what its whole frame showed, until they fit; the frames of the plan made
  // side by side (a frame that steps down several times only at its last count), then weighed
  // exactly, again while the file is larger than the budget.
  while (total > budget) {
    TPlan p = startPlan();
    std::vector<size_t>& plan = p.at;
    const std::vector<double>& ratio = p.ratio;
    double& planned = p.total;
    double& likenessTotal = p.likenessTotal;
    while (planned > budget) {
      const double mean = likenessTotal / static_cast<double>(frames);
      size_t frame = frames;
      double best = 0, bestSaved = 0;
      for (size_t i = 0; i < frames; ++i) {
        if (plan[i] == 0) continue;
        const double saved =
            std::max(1.0, (estimated(i, plan[i]) - estimated(i, plan[i] - 1)) * ratio[i]);
        const double loss = StepWeight(measures[plan[i] - 1]->likeness[i], mean) *
                            (measures[plan[i]]->likeness[i] - measures[plan[i] - 1]->likeness[i]);
        if (frame == frames || loss / saved < best) {
          frame = i;
          best = loss / saved;
          bestSaved = saved;
        }
      }
      if (frame == frames) break;
      planned -= bestSaved;
      likenessTotal +=
          measures[plan[frame] - 1]->likeness[frame] - measures[plan[frame]]->likeness[frame];
      --plan[frame];
    }
    if (!takePlan(plan)) return;
  }
  // Up, where a step buys the most likeness per byte: planned on the scaled estimates while they
  // fit, the frames of the plan made side by side and weighed exactly; while the file is then
  // larger than the budget, the raised frame that gained least per byte goes back (and is not
  // raised that far again). A few rounds, as long as a plan raises any frame.
  std::vector<size_t> beyond(frames, counts.size());  // the first count each frame cannot take
  for (int round = 0; round < kUpRounds; ++round) {
    TPlan p = startPlan();
    std::vector<size_t>& plan = p.at;
    const std::vector<double>& ratio = p.ratio;
    double& planned = p.total;
    double& likenessTotal = p.likenessTotal;
    for (;;) {
      const double mean = likenessTotal / static_cast<double>(frames);
      TStep best{0, frames, 0};
      double bestCost = 0;
      for (size_t i = 0; i < frames; ++i) {
        const double weight = StepWeight(measures[plan[i]]->likeness[i], mean);
        for (size_t a = plan[i] + 1; a < beyond[i]; ++a) {
          const double cost = (estimated(i, a) - estimated(i, plan[i])) * ratio[i];
          const double gain = weight * (measures[a]->likeness[i] - measures[plan[i]]->likeness[i]);
          if (gain <= 0 || planned + cost > budget) continue;
          const double perByte = gain / std::max(1.0, cost);
          if (best.frame == frames || perByte > best.score) {
            best = TStep{perByte, i, a};
            bestCost = cost;
          }
        }
      }
      if (best.frame == frames) break;
      planned += bestCost;
      likenessTotal += measures[best.to]->likeness[best.frame] -
                       measures[plan[best.frame]]->likeness[best.frame];
      plan[best.frame] = best.to;
    }
    const std::vector<size_t> before = at;
    if (!takePlan(plan)) break;
    while (total > budget) {
      size_t back = frames;
      double least = 0;
      for (size_t i = 0; i < frames; ++i) {
        if (at[i] == before[i]) continue;
        const double perByte = (measures[at[i]]->likeness[i] - measures[before[i]]->likeness[i]) /
                               std::max(1.0, exact(i, at[i]) - exact(i, before[i]));
        if (back == frames || perByte < least) {
          back = i;
          least = perByte;
        }
      }
      if (back == frames) break;
      total -= exact(back, at[back]) - exact(back, before[back]);
      beyond[back] = at[back];
      at[back] = before[back];
    }
  }
  TBannerSettings adjusted = LookSettings(kLooks[choice->look], kMinBannerColors);
  std::vector<double> likeness;
  for (size_t i = 0; i < frames; ++i) {
    adjusted.FrameColors.push_back(counts[at[i]]);
    adjusted.Colors = std::max(adjusted.Colors, counts[at[i]]);
    likeness.push_back(measures[at[i]]->likeness[i]);
  }
  if (std::adjacent_find(adjusted.FrameColors.begin(), adjusted.FrameColors.end(),
                         std::not_equal_to<>()) == adjusted.FrameColors.end()) {
    adjusted.FrameColors.clear();
  }
  choice->settings = std::move(adjusted);
  choice->quality = BannerLikeness(likeness);
}

void TBudgetSearch::Splice(const TBannerSettings& s, bool stopEarly, int attempt,
                           TBudgetStream& out) {
  { const TBannerWriter header(out, s, count_); }
  header_ = out.Size();
  struct TNoState {};
  RunInOrder<TNoState, std::vector<uint8_t>>(
      count_, ResolveThreads(settings_.Threads, count_),
      [&](TNoState&, int i) {
        const auto f = static_cast<size_t>(i);
        const auto found = frameBlocks_[f].find(KeyOf(s, i));
        return found != frameBlocks_[f].end() ? found->second : MakeFrameBlocks(s, i);
      },
      [&](int i, std::vector<uint8_t> blocks) {
        if (progress_) progress_(TBannerProgress{attempt, i + 1, count_, nullptr});
        frameStarts_[static_cast<size_t>(i)] = out.Size();
        written_ = i;
        if (stopEarly && out.Size() > maxBytes_) throw TOverBudget{};
        out.WriteBuffer(blocks.data(), blocks.size());
      });
  constexpr uint8_t kTrailer = 0x3B;
  out.WriteBuffer(&kTrailer, 1);
}

std::vector<uint8_t> TBudgetSearch::MakeFrameBlocks(const TBannerSettings& s, int i) {
  const std::pair<int, int> frame{i, BannerFrameColors(s, i)};
  return std::move(MakeFramesBlocks(s, std::span(&frame, 1))[0]);
}

std::vector<std::vector<uint8_t>> TBudgetSearch::MakeFramesBlocks(
    const TBannerSettings& s, std::span<const std::pair<int, int>> frames) {
  std::vector<TDrawnFrame> drawn;
  std::vector<HPALETTE> palettes;
  std::vector<int> colors;
  for (const auto& [i, count] : frames) {
    drawn.push_back(drawn_.Frame(i));
    palettes.push_back(drawn_.Palette(i, count, s.PaletteRefinement, s.Palette));
    colors.push_back(count);
  }
  const std::vector<TIndexedFrame> reduced = ReduceFrames(
      drawn, palettes, colors,
      TReduction{s.Dither, s.Lossy,
                 s.Dither == kMaxBannerDither && s.Lossy == 0 && s.PaletteRefinement == 0});
  std::vector<std::vector<uint8_t>> blocks;
  for (size_t k = 0; k < frames.size(); ++k) {
    TMemoryStream file;
    TBannerWriter writer(file, s, count_);
    const auto start = static_cast<std::ptrdiff_t>(file.Size());
    writer.WriteFrame(frames[k].first, reduced[k]);
    blocks.emplace_back(file.Bytes().begin() + start, file.Bytes().end());
  }
  return blocks;
}

void TBudgetSearch::KeepFrameBlocks(const TBannerSettings& s, const TBudgetStream& out) {
  const std::vector<uint8_t>& bytes = out.Bytes();
  if (written_ == 0 ||
      bytes.size() < static_cast<size_t>(frameStarts_[static_cast<size_t>(written_)])) {
    return;  // not kept
  }
  frameBlocks_.resize(static_cast<size_t>(count_));
  for (int i = 0; i < written_; ++i) {
    const auto f = static_cast<size_t>(i);
    frameBlocks_[f][KeyOf(s, i)].assign(bytes.begin() + frameStarts_[f],
                                        bytes.begin() + frameStarts_[f + 1]);
  }
}

bool TBudgetSearch::Fitted(TBudgetStream& out, bool stopped) {
  if (stopped) return false;
  candidate_.SmallestSize = out.Size();
  if (out.Size() > maxBytes_) return false;
  candidate_.Bytes = out.TakeBytes();
  return true;
}

void TBudgetSearch::PrepareSamples() {
  const int width = settings_.Width, height = settings_.Height;
  const int64_t rows = (limits_.SamplePixels / count_ + width - 1) / width;
  const int bands = static_cast<int>((rows + kSampleBandRows - 1) / kSampleBandRows);
  // Samples of more than half the rows would save too little for the estimates they cost.
  sampled_ = 2 * static_cast<int64_t>(bands) * kSampleBandRows <= height;
  samples_.resize(static_cast<size_t>(count_));
  sampleReferences_.resize(static_cast<size_t>(count_));
  scale_.assign(static_cast<size_t>(count_), 1.0);
  drawn_.paletteSources.resize(static_cast<size_t>(count_));
  // Made of each frame as it is drawn, side by side, before it is held.
  drawn_.onHold = [this, width, height, bands](int i, const TDrawnFrame& frame) {
    const auto f = static_cast<size_t>(i);
    drawn_.paletteSources[f] = PaletteSource(frame, kPalettePixels);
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
    sampleReferences_[f] = FrameReference(*samples_[f]);
  };
}

TMeasure TBudgetSearch::MeasureSamples(const TBannerSettings& s, bool whole, int step) {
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
  // The frames go by groups, reduced side by side (as the composer reduces them).
  const int frames = (count_ + step - 1) / step;
  constexpr int kGroup = static_cast<int>(kMaxDitherChains);
  const int groups = (frames + kGroup - 1) / kGroup;
  RunInOrder<TNoState, std::vector<TSampled>>(
      groups, ResolveThreads(settings_.Threads, groups),
      [&](TNoState&, int g) {
        std::vector<TDrawnFrame> group;
        std::vector<HPALETTE> palettes;
        std::vector<int> colors;
        for (int k = g * kGroup; k < std::min(frames, (g + 1) * kGroup); ++k) {
          const int i = k * step;
          colors.push_back(BannerFrameColors(s, i));
          palettes.push_back(drawn_.Palette(i, colors.back(), s.PaletteRefinement, s.Palette));
          group.push_back(whole ? drawn_.Frame(i) : samples_[static_cast<size_t>(i)]);
        }
        const std::vector<TIndexedFrame> reduced = ReduceFrames(group, palettes, colors, reduction);
        std::vector<TSampled> sampled;
        for (size_t n = 0; n < reduced.size(); ++n) {
          const auto f = static_cast<size_t>((g * kGroup + static_cast<int>(n)) * step);
          const auto coded = static_cast<double>(TBannerWriter::EncodeFrame(reduced[n]).size());
          sampled.push_back(
              whole ? TSampled{coded, 0}
                    : TSampled{coded * scale_[f], FrameLikeness(sampleReferences_[f], reduced[n])});
        }
        return sampled;
      },
      [&](int g, std::vector<TSampled> sampled) {
        for (size_t n = 0; n < sampled.size(); ++n) {
          const int k = g * kGroup + static_cast<int>(n);
          const auto f = static_cast<size_t>(k * step);
          measure.coded[f] = sampled[n].coded;
          measure.likeness[f] = sampled[n].likeness;
          if (progress_) progress_(TBannerProgress{attempt, k + 1, frames, nullptr});
        }
      });
  ReleaseFreeMemory();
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
  int bestLook = -1, bestRung = 0, secondLook = -1, secondRung = 0;
  TBannerLikeness bestQuality, secondQuality;
  int guess = 0;
  for (int look = 0; look < kLookCount; ++look) {
    int low = -1, high = rungs;  // fits, does not fit
    const auto fits = [&](int rung) { return Fits(look, ladder_[static_cast<size_t>(rung)]); };
    if (look > 0) {
      // Looks fit similar counts: from the rung the last one reached, in growing steps.
      const int first = std::min(guess, rungs - 1);
      int step = 1;
      if (fits(first)) {
        for (low = first; low + step < high; step *= 2) {
          if (!fits(low + step)) {
            high = low + step;
            break;
          }
          low += step;
        }
      } else {
        for (high = first; high - step > low; step *= 2) {
          if (fits(high - step)) {
            low = high - step;
            break;
          }
          high -= step;
        }
      }
    }
    while (high - low > 1) {
      const int middle = low + (high - low) / 2;
      if (fits(middle)) {
        low = middle;
      } else {
        high = middle;
      }
    }
    if (low < 0) continue;
    // The most compact look streaks the picture: only when nothing else fits.
    if (look == kLookCount - 1 && bestLook >= 0) continue;
    guess = low;
    const TBannerLikeness quality = Quality(look, ladder_[static_cast<size_t>(low)]);
    if (bestLook >= 0 && quality.Score() <= bestQuality.Score()) {
      if (secondLook < 0 || quality.Score() > secondQuality.Score()) {
        secondLook = look;
        secondRung = low;
        secondQuality = quality;
      }
      continue;
    }
    secondLook = bestLook;
    secondRung = bestRung;
    secondQuality = bestQuality;
    bestLook = look;
    bestRung = low;
    bestQuality = quality;
  }
  if (bestLook < 0) return false;
  Mix(bestLook, bestRung, bestQuality, choice);
  // Frames measured whole cost little to weigh again: the second-best look is handed out frame by
  // frame as well, and kept when it comes out better.
  if (!sampled_ && secondLook >= 0) {
    TChoice other;
    Mix(secondLook, secondRung, secondQuality, &other);
    if (other.quality.Score() > choice->quality.Score()) *choice = std::move(other);
  }
  return true;
}

void TBudgetSearch::Mix(int bestLook, int bestRung, TBannerLikeness bestQuality, TChoice* choice) {
  const int rungs = static_cast<int>(ladder_.size());

  // Between the chosen rung and the next, the most colours that fit.
  std::vector<int> counts;  // the colour counts frame by frame weighs
  // Two rungs below the chosen one and four above, for frames that gain most from more colours.
  for (int r = std::max(0, bestRung - 2); r <= std::min(rungs - 1, bestRung + 4); ++r) {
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
  choice->look = bestLook;
  choice->counts = counts;
  if (count_ < 2) return;

  // Colours frame by frame. One count for all spends as much on a plain frame as on a busy one;
  // each frame's bytes and likeness depend on its own count alone, so, measured at the counts
  // around the chosen one, the budget is handed out step by step where a step up buys the most
  // likeness per byte, a weak frame's likeness counting more (StepWeight).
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
  if (total > target_) return;
  double likenessTotal = 0;
  for (size_t i = 0; i < frames; ++i) likenessTotal += measures[0]->likeness[i];
  for (;;) {
    size_t step = frames;
    double bestGain = 0;
    size_t stepTo = 0;
    const double mean = likenessTotal / static_cast<double>(frames);
    for (size_t i = 0; i < frames; ++i) {
      const double weight = StepWeight(measures[at[i]]->likeness[i], mean);
      // Any count above: a step that looks worse may lead to one that looks much better.
      for (size_t to = at[i] + 1; to < counts.size(); ++to) {
        const double cost = bytes(i, to) - bytes(i, at[i]);
        const double gain = weight * (measures[to]->likeness[i] - measures[at[i]]->likeness[i]);
        if (total + cost > target_ || gain <= 0) continue;
        const double perByte = cost <= 0 ? 1e30 : gain / cost;
        if (step == frames || perByte > bestGain) {
          step = i;
          stepTo = to;
          bestGain = perByte;
        }
      }
    }
    if (step == frames) break;
    total += bytes(step, stepTo) - bytes(step, at[step]);
    likenessTotal += measures[stepTo]->likeness[step] - measures[at[step]]->likeness[step];
    at[step] = stepTo;
  }
  TBannerSettings mixed = LookSettings(kLooks[bestLook], kMinBannerColors);
  std::vector<double> likeness;
  for (size_t i = 0; i < frames; ++i) {
    mixed.FrameColors.push_back(counts[at[i]]);
    mixed.Colors = std::max(mixed.Colors, mixed.FrameColors.back());
    likeness.push_back(measures[at[i]]->likeness[i]);
  }
  const TBannerLikeness quality = BannerLikeness(likeness);
  if (std::adjacent_find(mixed.FrameColors.begin(), mixed.FrameColors.end(),
                         std::not_equal_to<>()) == mixed.FrameColors.end() ||
      quality.Score() <= bestQuality.Score()) {
    return;  // one count for all
  }
  choice->settings = std::move(mixed);
  choice->quality = quality;
  return;
}

const TMeasure* TBudgetSearch::MeasureOf(const TBannerSettings& s, int i) {
  for (int look = 0; look < kLookCount; ++look) {
    if (kLooks[look].Dither == s.Dither && kLooks[look].Lossy == s.Lossy &&
        kLooks[look].Refinement == s.PaletteRefinement && s.Palette == TBannerPalette::bpLab) {
      const auto found = measures_.find({look, BannerFrameColors(s, i)});
      return found == measures_.end() ? nullptr : &found->second;
    }
  }
  return nullptr;
}

void TBudgetSearch::CorrectOnWholeFrames(const TBannerSettings& s) {
  // About 8 frames spread over the banner.
  const int step = std::max(1, count_ / 8);
  const TMeasure whole = MeasureSamples(s, true, step);
  double coded = 0, estimated = 0;
  for (int i = 0; i < count_; i += step) {
    const TMeasure* measure = MeasureOf(s, i);
    if (measure == nullptr) return;
    coded += whole.coded[static_cast<size_t>(i)];
    estimated += measure->coded[static_cast<size_t>(i)];
  }
  if (estimated > 0 && coded > 0) correction_ = coded / estimated;
}

void TBudgetSearch::Keep(const TBannerLikeness& quality) {
  const int attempts = result_.Attempts;
  result_ = std::move(candidate_);
  result_.Attempts = attempts;
  result_.Quality = quality.Mean;
  result_.WorstQuality = quality.Worst;
}

TBannerSettings TBudgetSearch::LookSettings(const TLook& look, int colors) const {
  TBannerSettings s = settings_;
  s.Colors = colors;
  s.FrameColors.clear();
  s.Dither = look.Dither;
  s.Lossy = look.Lossy;
  s.PaletteRefinement = look.Refinement;
  // Palettes cut by colour difference: at few colours a picture's hues keep entries of their own.
  s.Palette = TBannerPalette::bpLab;
  return s;
}

}  // namespace
TBannerBudgetResult ComposeBannerWithinBudget(int count, const TBannerPictureSource& pictures,
                                              const TBannerSettings& settings,
                                              const TBannerProgressEvent& progress,
                                              const TDrawnFrames* drawn,
                                              const TBudgetSearchLimits& limits) {
  CheckBannerSettings(count, settings);
  if (settings.MaxBytes <= 0) throw EInvalidGraphicOperation("Invalid size budget");
  if (drawn != nullptr && drawn->complete && drawn->frames.size() != static_cast<size_t>(count)) {
    throw EInvalidGraphicOperation("Drawn frames of another banner");
  }
  return TBudgetSearch(count, pictures, settings, progress, drawn, limits).Run();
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
  if (Settings.Palette == TBannerPalette::bpLab) text += ", CIELAB palette";
  if (Settings.PaletteRefinement > 0) text += ", palette refined";
  if (Quality > 0) {
    char likeness[64];
    std::snprintf(likeness, sizeof likeness, ", likeness %.2f (worst frame %.2f)", Quality,
                  WorstQuality);
    text += likeness;
  }
  return text;
}

}  // namespace zazav
