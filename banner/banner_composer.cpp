#include "banner/banner_composer.h"

#include <algorithm>
#include <array>
#include <exception>
#include <thread>

#include "colorreduce/quantizer.h"
#include "colorreduce/reduce.h"
#include "gif/extensions.h"
#include "gif/gif_header.h"
#include "gif/gif_image.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/ordered_worker_pool.h"

namespace zazav {

namespace {

void CheckComposeArguments(int count, const TBannerSettings& s) {
  if (count < 1) throw EInvalidGraphicOperation("No pictures to compose");
  if (count > kMaxBannerImages) {
    throw EInvalidGraphicOperation("Too many pictures: " + std::to_string(count) +
                                   " (a banner holds at most " + std::to_string(kMaxBannerImages) +
                                   ")");
  }
  auto side = [](int v) { return v >= kMinBannerSide && v <= kMaxBannerSide; };
  if (!side(s.Width) || !side(s.Height)) {
    throw EInvalidGraphicOperation("Invalid banner size " + std::to_string(s.Width) + " x " +
                                   std::to_string(s.Height) + " (each side " +
                                   std::to_string(kMinBannerSide) + " to " +
                                   std::to_string(kMaxBannerSide) + ")");
  }
  if (s.DelayTenths < kMinBannerDelay || s.DelayTenths > kMaxBannerDelay) {
    throw EInvalidGraphicOperation("Invalid frame delay " + std::to_string(s.DelayTenths) + " (" +
                                   std::to_string(kMinBannerDelay) + " to " +
                                   std::to_string(kMaxBannerDelay) + " tenths of a second)");
  }
  if (s.Threads < 0 || s.Threads > kMaxBannerThreads) {
    throw EInvalidGraphicOperation("Invalid thread count " + std::to_string(s.Threads));
  }
}

int PairCount(int frames) {
  return (frames + 1) / 2;
}

int ResolveThreads(int requested, int count) {
  int threads = requested;
  if (threads == 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(threads, 1, count);
}

// Sets the work bitmap to the banner size, width first as the settings are read.
void SizeWorkBitmap(TBitmap& work, const TBannerSettings& s) {
  work.SetWidth(s.Width);
  work.SetHeight(s.Height);
}

// Stretches picture over the whole work bitmap; aspect ratio is not kept and nothing is cleared
// first. Returns false, leaving the work bitmap as it was, when the picture cannot be drawn.
bool DrawPicture(TBitmap& work, TBitmap* picture) {
  if (picture == nullptr || picture->Empty()) return false;
  TCanvas& canvas = work.Canvas();
  canvas.StretchDraw(canvas.ClipRect(), *picture);
  return true;
}

// The frame's own 256-colour palette, optimized for the work bitmap's pixels alone.
HPALETTE FramePalette(TBitmap& work) {
  const std::vector<TBitmap*> list{&work};
  return BuildOptimizedPalette(list, 256, 8, false);
}

// The work bitmap reduced onto its frame palette with Floyd–Steinberg.
std::unique_ptr<TBitmap> ReduceFrame(TBitmap& work) {
  const HPALETTE palette = FramePalette(work);
  return ReduceBitmapColors(work, TPaletteReduction::prCustomPalette, TDitherKind::dkFloydSteinberg,
                            0, palette);
}

// Paints the whole work bitmap black: what a new work bitmap holds.
void FillBlack(TBitmap& work) {
  work.Canvas().BrushColor = clBlack;
  work.Canvas().FillRect(work.Canvas().ClipRect());
}

using TFrameConsumer = std::function<void(int index, std::unique_ptr<TBitmap> reduced)>;

// Frames are made two at a time, each pair on two work bitmaps of the banner size, so that the two
// Floyd–Steinberg reductions run side by side (ReduceBitmapPairColors): each pixel of one waits for
// the error of the pixel before it, and the other's chain fills the wait.
struct TWorkBitmaps {
  std::array<std::unique_ptr<TBitmap>, 2> bitmaps;

  // Work bitmap k at the banner size. A new one is black, and is held at 24 bits per pixel from the
  // start: the palette build turns the platform's default format into that anyway.
  TBitmap& At(int k, const TBannerSettings& s) {
    std::unique_ptr<TBitmap>& bitmap = bitmaps[static_cast<size_t>(k)];
    if (!bitmap) bitmap = std::make_unique<TBitmap>(s.Width, s.Height, TPixelFormat::pf24bit);
    SizeWorkBitmap(*bitmap, s);
    return *bitmap;
  }
};

// The reduced frames of a pair, in order; when a picture could not be read, the frames before it
// and its failure.
struct TFramePair {
  std::array<std::unique_ptr<TBitmap>, 2> frames;
  std::exception_ptr error;
};

// Makes frames first and first + 1 (when below count). Each picture is stretched over its work
// bitmap; a picture that cannot be drawn leaves it as the frame before would have left it: the
// second work bitmap of a pair then takes the first one's pixels, and the first one's are made by
// restoreFirst. Pictures are released before the reductions, one held at a time. A failure to read
// the first picture passes on; one of the second still gives the first frame.
template <class RestoreFirst>
TFramePair MakeFramePair(TWorkBitmaps& work, int first, int count,
                         const TBannerPictureSource& pictures, const TBannerSettings& settings,
                         RestoreFirst restoreFirst) {
  TFramePair pair;
  const int frames = std::min(2, count - first);
  int made = 0;
  for (int k = 0; k < frames; ++k) {
    TBitmap& bitmap = work.At(k, settings);
    try {
      const std::shared_ptr<TBitmap> picture = pictures(first + k);
      if (!DrawPicture(bitmap, picture.get())) {
        if (k == 0) {
          restoreFirst(bitmap);
        } else {
          bitmap.Assign(&work.At(0, settings));
        }
      }
    } catch (...) {
      if (k == 0) throw;
      pair.error = std::current_exception();
      break;
    }
    ++made;
  }
  TBitmap& a = work.At(0, settings);
  if (made == 1) {
    pair.frames[0] = ReduceFrame(a);
    return pair;
  }
  TBitmap& b = work.At(1, settings);
  const HPALETTE paletteA = FramePalette(a);
  const HPALETTE paletteB = FramePalette(b);
  pair.frames = ReduceBitmapPairColors(a, paletteA, b, paletteB, TDitherKind::dkFloydSteinberg);
  return pair;
}

// Hands the frames of a pair to the consumer in order, then passes on its failure.
void DeliverPair(int first, TFramePair& pair, const TFrameConsumer& consume) {
  for (int k = 0; k < 2 && pair.frames[static_cast<size_t>(k)]; ++k) {
    consume(first + k, std::move(pair.frames[static_cast<size_t>(k)]));
  }
  if (pair.error) std::rethrow_exception(pair.error);
}

// The pairs one after the other on the calling thread. The second work bitmap holds the frame
// before each pair, so an undrawable first picture repeats it (black for frame 0).
void ComposeFramesInOrder(int count, const TBannerPictureSource& pictures,
                          const TBannerSettings& settings, const TFrameConsumer& consume) {
  TWorkBitmaps work;
  for (int first = 0; first < count; first += 2) {
    TFramePair pair = MakeFramePair(work, first, count, pictures, settings, [&](TBitmap& bitmap) {
      if (first == 0) {
        FillBlack(bitmap);
      } else {
        bitmap.Assign(&work.At(1, settings));
      }
    });
    DeliverPair(first, pair, consume);
  }
}

// Pairs are independent until their frames are appended, so workers make them each on work
// bitmaps of their own, and the calling thread appends the frames in order. The output is the same
// as in order: a frame whose picture cannot be drawn repeats what the work bitmap would have held,
// the last drawable picture before it (or black).
void ComposeFramesInParallel(int count, int threads, const TBannerPictureSource& pictures,
                             const TBannerSettings& settings, const TFrameConsumer& consume) {
  auto makePair = [&](TWorkBitmaps& work, int pairIndex) {
    const int first = 2 * pairIndex;
    return MakeFramePair(work, first, count, pictures, settings, [&](TBitmap& bitmap) {
      for (int j = first - 1; j >= 0; --j) {
        const std::shared_ptr<TBitmap> picture = pictures(j);
        if (DrawPicture(bitmap, picture.get())) return;
      }
      FillBlack(bitmap);
    });
  };
  RunInOrder<TWorkBitmaps, TFramePair>(
      PairCount(count), threads, makePair,
      [&](int pairIndex, TFramePair pair) { DeliverPair(2 * pairIndex, pair, consume); });
}

}  // namespace

int AddBannerFrame(TGIFImage& gif, TBitmap& reduced, int delayTenths) {
  const int n = gif.AddFrame(reduced);
  TGIFSubImage* frame = gif.Frames().FrameAt(n);
  if (n == 0) {
    auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
    loop->LoopCount = 0;
    frame->Extensions().Append(std::move(loop));
  }
  auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
  control->SetDelayTime(static_cast<uint16_t>(delayTenths * 10));
  frame->Extensions().Append(std::move(control));
  return n;
}

std::unique_ptr<TGIFImage> ComposeBanner(int count, const TBannerPictureSource& pictures,
                                         const TBannerSettings& settings,
                                         const TBannerFrameEvent& onFrame, TStream* output) {
  CheckComposeArguments(count, settings);
  auto gif = std::make_unique<TGIFImage>();
  // What the image's save writes: the header, each frame's blocks, the trailer. With an output the
  // header goes out once frame 0 is in, and every frame as soon as it is appended, while the
  // workers go on with the next frames.
  TMemoryStream header;
  int64_t headerPosition = 0;
  // A frame's blocks are gathered here and go out in one write: written straight to a file they
  // would be a system call for every 255-byte sub-block.
  TMemoryStream frameBytes;
  const TFrameConsumer consume = [&](int index, std::unique_ptr<TBitmap> reduced) {
    if (onFrame) onFrame(index, count, *reduced);
    const int n = AddBannerFrame(*gif, *reduced, settings.DelayTenths);
    TGIFSubImage& frame = *gif->Frames().FrameAt(n);
    // The frame keeps its pixels and colour table; its copy of the reduced bitmap is a cache that a
    // 999 x 999 banner pays 1 MB a frame for, and that is made again when drawn.
    frame.DropCachedBitmap();
    if (output == nullptr) return;
    if (n == 0) {
      gif->ScreenHeader().WriteTo(header);
      headerPosition = output->Position();
      output->WriteBuffer(header.Memory(), static_cast<size_t>(header.Size()));
    }
    frameBytes.Clear();
    frame.WriteTo(frameBytes);
    output->WriteBuffer(frameBytes.Memory(), static_cast<size_t>(frameBytes.Size()));
  };
  // Frames are made in pairs: more threads than pairs would wait.
  const int threads = ResolveThreads(settings.Threads, PairCount(count));
  if (threads <= 1) {
    ComposeFramesInOrder(count, pictures, settings, consume);
  } else {
    ComposeFramesInParallel(count, threads, pictures, settings, consume);
  }
  if (output != nullptr) {
    // Every banner frame has the same size, colour table size and extension kinds, so the header
    // written after frame 0 is the final one; should it ever differ, it is written again in place.
    TMemoryStream final;
    gif->ScreenHeader().WriteTo(final);
    if (final.Bytes() != header.Bytes()) {
      const int64_t end = output->Position();
      if (final.Size() != header.Size() ||
          output->Seek(headerPosition, TSeekOrigin::soBeginning) != headerPosition) {
        throw EInvalidGraphicOperation("The banner header changed while it was written");
      }
      output->WriteBuffer(final.Memory(), static_cast<size_t>(final.Size()));
      output->Seek(end, TSeekOrigin::soBeginning);
    }
    TGIFTrailer trailer(gif.get());
    trailer.WriteTo(*output);
  }
  return gif;
}

std::unique_ptr<TGIFImage> ComposeBanner(const std::vector<const TBitmap*>& pictures,
                                         const TBannerSettings& settings,
                                         const TBannerFrameEvent& onFrame, TStream* output) {
  const TBannerPictureSource source = [&](int index) {
    // Drawing only reads the picture; the non-owning handle never deletes it.
    return std::shared_ptr<TBitmap>(std::shared_ptr<TBitmap>(),
                                    const_cast<TBitmap*>(pictures[static_cast<size_t>(index)]));
  };
  return ComposeBanner(static_cast<int>(pictures.size()), source, settings, onFrame, output);
}

void SaveBanner(TGIFImage& gif, TStream& stream, int threads) {
  const int count = gif.Frames().Count();
  threads = count == 0 ? 1 : ResolveThreads(threads, count);
  if (threads <= 1) {
    gif.SaveToStream(stream);
    return;
  }
  // The save writes the header, each frame's blocks in order, and the trailer. Encoding a frame
  // only reads the image, so the frames are encoded side by side into memory and written out in
  // order; at most a window of encoded frames waits in memory.
  gif.ScreenHeader().WriteTo(stream);
  struct NoState {};
  RunInOrder<NoState, std::vector<uint8_t>>(
      count, threads,
      [&](NoState&, int index) {
        TMemoryStream bytes;
        gif.Frames().FrameAt(index)->WriteTo(bytes);
        return bytes.TakeBytes();
      },
      [&](int, std::vector<uint8_t> bytes) { stream.WriteBuffer(bytes.data(), bytes.size()); });
  TGIFTrailer trailer(&gif);
  trailer.WriteTo(stream);
}

std::vector<uint8_t> BannerBytes(TGIFImage& gif) {
  TMemoryStream stream;
  gif.SaveToStream(stream);
  return stream.TakeBytes();
}

}  // namespace zazav
