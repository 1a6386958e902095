#include "banner/banner_composer.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "banner/banner_writer.h"
#include "banner/drawn_frames.h"
#include "banner/frame_palette.h"
#include "colorreduce/reduce.h"
#include "platform/exceptions.h"
#include "platform/ordered_worker_pool.h"

namespace zazav {

namespace {

// Whether frames are made the plain way: full Floyd–Steinberg onto the octree palette, coded
// exactly.
bool PlainFrames(const TBannerSettings& s) {
  return s.Dither == kMaxBannerDither && s.Lossy == 0 && s.PaletteRefinement == 0;
}

int ResolveThreads(int requested, int count) {
  int threads = requested;
  if (threads == 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(threads, 1, count);
}

// Frames are made in groups of consecutive frames whose Floyd–Steinberg reductions run side by
// side (ReduceBitmapGroupColors): each pixel of one waits for the error of the pixel before it,
// and the others' chains fill the wait. Bigger groups get more through a core, but split less
// evenly over threads. The first frame of each group, and the frame count at the end.
struct TFrameGroups {
  std::vector<int> starts{0, 1};
  int Count() const { return static_cast<int>(starts.size()) - 1; }
  int First(int group) const { return starts[static_cast<size_t>(group)]; }
  int Size(int group) const { return First(group + 1) - First(group); }
};

// The grouping of `frames` frames into groups of nearly equal size, the bigger ones first, that
// makes them soonest on `threads` threads, as estimated from measured costs of 999 x 999 frames:
// a frame costs a third more made alone than in a group of three, a twelfth more in a pair,
// about the same in four; appending it (encoding and writing, on the calling thread) about a
// fifth of the whole, nearly all of it the encoding, which workers take on when they encode
// (`workersEncode`). Workers take the groups in order, the calling thread appends their frames in
// order as they come, and all share the processors. Among equal estimates the smaller groups win.
//
// With more than one thread the first frame is a group of its own: a group's frames come out
// together, and a window showing the frames as they come would otherwise wait for a whole group
// (four 12-megapixel photos decoded) before its first picture, while the frame made alone costs
// the other workers nothing and the whole less than half a frame more.
TFrameGroups GroupFrames(int frames, int threads, bool workersEncode) {
  static constexpr int64_t kMakeAlone[kMaxDitherChains + 1] = {0, 112, 86, 78, 77};
  static constexpr int64_t kEncode = 19;
  int64_t makeCost[kMaxDitherChains + 1];
  for (size_t i = 0; i <= kMaxDitherChains; ++i) {
    makeCost[i] = kMakeAlone[i] + (workersEncode && threads > 1 && i > 0 ? kEncode : 0);
  }
  const int64_t appendCost = workersEncode && threads > 1 ? 22 - kEncode : 22;
  const bool firstAlone = threads > 1 && frames > 1;
  const int rest = firstAlone ? frames - 1 : frames;
  TFrameGroups best;
  int64_t bestTime = INT64_MAX;
  for (int size = 1; size <= static_cast<int>(kMaxDitherChains); ++size) {
    const int restCount = (rest + size - 1) / size;
    TFrameGroups groups;
    groups.starts.assign(1, 0);
    if (firstAlone) groups.starts.push_back(1);
    for (int g = 0; g < restCount; ++g) {
      groups.starts.push_back(groups.starts.back() + rest / restCount +
                              (g < rest % restCount ? 1 : 0));
    }
    const int count = groups.Count();
    int64_t time = 0;
    if (threads <= 1) {
      for (int g = 0; g < count; ++g)
        time += groups.Size(g) * (makeCost[groups.Size(g)] + appendCost);
    } else {
      std::vector<int64_t> busy(static_cast<size_t>(threads), 0);
      int64_t appended = 0, work = 0;
      for (int g = 0; g < count; ++g) {
        const int64_t make = groups.Size(g) * makeCost[groups.Size(g)];
        const auto free = std::min_element(busy.begin(), busy.end());
        *free += make;
        appended = std::max(appended, *free) + groups.Size(g) * appendCost;
        work += make + groups.Size(g) * appendCost;
      }
      time = std::max(appended, work / threads);
    }
    if (time < bestTime) {
      bestTime = time;
      best = groups;
    }
  }
  return best;
}

// A group's frames on their way to the file: indexed, and, when a worker coded them already,
// their Image Data blocks (else none). When a picture could not be read, the frames before it and
// its failure.
struct TFrameGroup {
  std::vector<TIndexedFrame> frames;
  std::vector<std::vector<uint8_t>> imageData;
  std::exception_ptr error;
  TDrawnFrame lastDrawn;  // what a following undrawable picture repeats
  int drawnOnly = 0;      // frames drawn and held, not made (TDrawnFrames::drawOnly)
};

// What a frame drawn only is delivered as: no pixels.
const TIndexedFrame kNotMade{};

using TFrameConsumer =
    std::function<void(int index, const TIndexedFrame& frame, std::span<const uint8_t> imageData)>;

// DrawFrame of a picture from a source; nullptr (not drawable) for none.
TDrawnFrame Draw(const std::shared_ptr<const TSourcePicture>& picture,
                 const TBannerSettings& settings) {
  return picture ? DrawFrame(*picture, settings) : nullptr;
}

// A drawn frame for a frame that repeats it: reduced side by side with it, the repeat does not
// share its pixels.
TDrawnFrame CopyOf(const TDrawnFrame& frame) {
  auto copy = std::make_shared<TBitmap>();
  copy->Assign(frame.get());
  return copy;
}

// Makes the `size` frames from `first` on: draws them (or takes them from drawn), gives each its
// palette and reduces them side by side. A picture that cannot be drawn repeats the frame before
// it: within the group the one drawn before, for the group's first what `before` gives. Pictures
// are released once drawn. A failure to read the first picture passes on; one of a later picture
// still gives the frames before it.
template <class Before>
TFrameGroup MakeFrameGroup(int first, int size, const TBannerPictureSource& pictures,
                           const TBannerSettings& settings, TDrawnFrames* drawn, Before before) {
  TFrameGroup group;
  std::vector<TDrawnFrame> frames;
  for (int k = 0; k < size; ++k) {
    const int index = first + k;
    if (drawn != nullptr && drawn->complete) {
      frames.push_back(drawn->Frame(index));
      continue;
    }
    TDrawnFrame frame;
    if (drawn != nullptr && static_cast<size_t>(index) < drawn->handed.size()) {
      frame = drawn->handed[static_cast<size_t>(index)];
    } else {
      try {
        frame = Draw(pictures(index), settings);
      } catch (...) {
        if (k == 0) throw;
        group.error = std::current_exception();
        break;
      }
    }
    if (frame == nullptr) frame = k == 0 ? before() : CopyOf(frames.back());
    if (drawn != nullptr) drawn->Hold(index, frame);
    frames.push_back(std::move(frame));
  }
  group.lastDrawn = frames.back();
  if (drawn != nullptr && !drawn->complete && drawn->drawOnly.load(std::memory_order_relaxed)) {
    group.drawnOnly = static_cast<int>(frames.size());
    return group;
  }
  std::vector<HPALETTE> palettes;
  std::vector<int> colors;
  for (size_t k = 0; k < frames.size(); ++k) {
    const int index = first + static_cast<int>(k);
    colors.push_back(BannerFrameColors(settings, index));
    palettes.push_back(
        drawn != nullptr && drawn->complete
            ? drawn->Palette(index, colors.back(), settings.PaletteRefinement, settings.Palette)
            : FramePalette(frames[k], colors.back(), settings.PaletteRefinement, settings.Palette));
  }
  group.frames = ReduceFrames(frames, palettes, colors,
                              TReduction{settings.Dither, settings.Lossy, PlainFrames(settings)});
  return group;
}

// Hands the frames of a group to the consumer in order, then passes on its failure.
void DeliverGroup(int first, const TFrameGroup& group, const TFrameConsumer& consume) {
  for (size_t k = 0; k < group.frames.size(); ++k) {
    consume(first + static_cast<int>(k), group.frames[k],
            k < group.imageData.size() ? std::span<const uint8_t>(group.imageData[k])
                                       : std::span<const uint8_t>());
  }
  for (int k = 0; k < group.drawnOnly; ++k) consume(first + k, kNotMade, {});
  if (group.error) std::rethrow_exception(group.error);
}

// The groups one after the other on the calling thread. An undrawable first picture of a group
// repeats the last frame drawn before it (black for frame 0).
void ComposeFramesInOrder(const TFrameGroups& groups, const TBannerPictureSource& pictures,
                          const TBannerSettings& settings, TDrawnFrames* drawn,
                          const TFrameConsumer& consume) {
  TDrawnFrame last;
  for (int g = 0; g < groups.Count(); ++g) {
    TFrameGroup group = MakeFrameGroup(groups.First(g), groups.Size(g), pictures, settings, drawn,
                                       [&] { return last ? CopyOf(last) : BlackFrame(settings); });
    last = std::move(group.lastDrawn);
    DeliverGroup(groups.First(g), group, consume);
  }
}

// Groups are independent until their frames are written, so workers make them side by side, and
// the calling thread writes the frames in order. The output is the same as in order: a frame whose
// picture cannot be drawn repeats the last drawable picture before it (or black), drawn again.
//
// With `encode`, workers also code each frame's image data, so that the calling thread, which
// writes the frames in order, has little more to do than copy them.
void ComposeFramesInParallel(const TFrameGroups& groups, int threads,
                             const TBannerPictureSource& pictures, const TBannerSettings& settings,
                             TDrawnFrames* drawn, bool encode, const TFrameConsumer& consume) {
  struct TNoState {};
  auto makeGroup = [&](TNoState&, int g) {
    const int first = groups.First(g);
    TFrameGroup group =
        MakeFrameGroup(first, groups.Size(g), pictures, settings, drawn, [&]() -> TDrawnFrame {
          for (int j = first - 1; j >= 0; --j) {
            if (TDrawnFrame frame = Draw(pictures(j), settings)) return frame;
          }
          return BlackFrame(settings);
        });
    group.lastDrawn.reset();
    if (encode) {
      for (const TIndexedFrame& frame : group.frames) {
        group.imageData.push_back(TBannerWriter::EncodeFrame(frame));
      }
    }
    return group;
  };
  RunInOrder<TNoState, TFrameGroup>(
      groups.Count(), threads, makeGroup,
      [&](int g, TFrameGroup group) { DeliverGroup(groups.First(g), group, consume); });
}

}  // namespace

TComposedBanner ComposeWithDrawnFrames(int count, const TBannerPictureSource& pictures,
                                       const TBannerSettings& settings,
                                       const TBannerFrameEvent& onFrame, TStream* output,
                                       TDrawnFrames* drawn) {
  TComposedBanner banner;
  TMemoryStream memory;
  TStream& out = output != nullptr ? *output : memory;
  const int64_t start = out.Position();
  TBannerWriter writer(out, settings, count);
  const TFrameConsumer consume = [&](int index, const TIndexedFrame& frame,
                                     std::span<const uint8_t> imageData) {
    if (onFrame) onFrame(index, count, frame);
    if (frame.Pixels.empty()) return;  // drawn only
    writer.WriteFrame(index, frame, imageData);
    ++banner.Frames;
  };
  // Frames are made in groups: more threads than groups would wait.
  const TFrameGroups groups = GroupFrames(count, ResolveThreads(settings.Threads, count), true);
  const int threads = std::min(ResolveThreads(settings.Threads, count), groups.Count());
  if (threads <= 1) {
    ComposeFramesInOrder(groups, pictures, settings, drawn, consume);
  } else {
    ComposeFramesInParallel(groups, threads, pictures, settings, drawn, true, consume);
  }
  writer.Finish();
  banner.Size = out.Position() - start;
  if (output == nullptr) banner.Bytes = memory.TakeBytes();
  return banner;
}

TComposedBanner ComposeBanner(int count, const TBannerPictureSource& pictures,
                              const TBannerSettings& settings, const TBannerFrameEvent& onFrame,
                              TStream* output) {
  CheckBannerSettings(count, settings);
  return ComposeWithDrawnFrames(count, pictures, settings, onFrame, output, nullptr);
}

TComposedBanner ComposeBanner(const std::vector<const TBitmap*>& pictures,
                              const TBannerSettings& settings, const TBannerFrameEvent& onFrame,
                              TStream* output) {
  const TBannerPictureSource source = [&](int index) {
    return TSourcePicture::Borrowing(*pictures[static_cast<size_t>(index)]);
  };
  return ComposeBanner(static_cast<int>(pictures.size()), source, settings, onFrame, output);
}

}  // namespace zazav
