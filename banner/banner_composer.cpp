#include "banner/banner_composer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "banner/drawn_frames.h"
#include "colorreduce/dib.h"
#include "colorreduce/quantizer.h"
#include "colorreduce/reduce.h"
#include "gif/codec/image_data.h"
#include "gif/codec/lossy_lzw.h"
#include "gif/extensions.h"
#include "gif/gif_header.h"
#include "gif/gif_image.h"
#include "platform/canvas.h"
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

// Sets the work bitmap to the banner size, width first as the settings are read.
void SizeWorkBitmap(TBitmap& work, const TBannerSettings& s) {
  work.SetWidth(s.Width);
  work.SetHeight(s.Height);
}

// Draws picture on the work bitmap as the fit says: stretched over all of it (aspect ratio not
// kept, nothing cleared first), or in its BannerPictureRect (contain fills the margins with the
// background first). Returns false, leaving the work bitmap as it was, when the picture cannot be
// drawn.
bool DrawPicture(TBitmap& work, TGraphic* picture, const TBannerSettings& s) {
  if (picture == nullptr || picture->Empty()) return false;
  TCanvas& canvas = work.Canvas();
  if (s.Fit == TBannerFit::bfStretch) {
    canvas.StretchDraw(canvas.ClipRect(), *picture);
    return true;
  }
  if (s.Fit == TBannerFit::bfContain) {
    canvas.BrushColor = s.Background;
    canvas.FillRect(canvas.ClipRect());
  }
  canvas.StretchDraw(
      BannerPictureRect(picture->Width(), picture->Height(), work.Width(), work.Height(), s.Fit),
      *picture);
  return true;
}

// Moves the pixels of a reduced frame of `colors` colours from `palette` toward the strings its
// LZW coding already has, by `lossy` (see MakeLossyLZWPixels).
void MakeLossy(TBitmap& reduced, const HPALETTE& palette, int colors, int lossy) {
  const int width = reduced.Width(), height = reduced.Height();
  if (lossy <= 0 || width <= 0 || height <= 0) return;
  std::vector<TPaletteEntry> entries(static_cast<size_t>(colors));
  GetPaletteEntries(palette, 0, colors, entries.data());
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                reduced.ScanLine(y), static_cast<size_t>(width));
  }
  MakeLossyLZWPixels(pixels, entries, BitsForColorCount(colors), lossy);
  for (int y = 0; y < height; ++y) {
    std::memcpy(reduced.ScanLine(y), pixels.data() + static_cast<size_t>(y) * width,
                static_cast<size_t>(width));
  }
}

// The work bitmap reduced onto its frame palette with Floyd–Steinberg.
std::unique_ptr<TBitmap> ReduceFrame(TBitmap& work, int colors) {
  const HPALETTE palette = FramePalette(work, colors);
  return ReduceBitmapColors(work, TPaletteReduction::prCustomPalette, TDitherKind::dkFloydSteinberg,
                            0, palette);
}

// Paints the whole work bitmap black: what a new work bitmap holds.
void FillBlack(TBitmap& work) {
  work.Canvas().BrushColor = clBlack;
  work.Canvas().FillRect(work.Canvas().ClipRect());
}

// A reduced frame on its way to the image: the 8-bit bitmap and, when it was encoded already, its
// Image Data block as the frame would write it (else empty).
struct TReducedFrame {
  std::unique_ptr<TBitmap> bitmap;
  std::vector<uint8_t> imageData;
};

using TFrameConsumer = std::function<void(int index, TReducedFrame reduced)>;

// The Image Data block of a banner frame made from reduced: its pixels coded with LZW, in rows
// without padding, at the index bits of `colors` colours, the frame's colour table once trimmed.
std::vector<uint8_t> EncodeFrameData(const TBitmap& reduced, int colors) {
  const int width = reduced.Width(), height = reduced.Height();
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                reduced.ScanLine(y), static_cast<size_t>(width));
  }
  TMemoryStream out;
  WriteImageDataBlock(out, TGIFEncoding::enLZW, BitsForColorCount(colors), width, height, false,
                      pixels.data(), colors);
  return out.TakeBytes();
}

// Whether data encoded by EncodeFrameData(reduced, colors) is what frame writes: the frame holds
// reduced's pixels, not interlaced, with `colors` colours, and its image writes LZW.
bool EncodedFor(const TGIFSubImage& frame, const TBitmap& reduced, int colors,
                const TGIFImage& gif) {
  if (gif.Encoding() != TGIFEncoding::enLZW || frame.IsInterlaced() ||
      frame.LocalColorMap().Count() != colors || frame.ImageWidth() != reduced.Width() ||
      frame.ImageHeight() != reduced.Height() || reduced.PixelFormat() != TPixelFormat::pf8bit) {
    return false;
  }
  const size_t width = static_cast<size_t>(reduced.Width());
  for (int y = 0; y < reduced.Height(); ++y) {
    if (std::memcmp(frame.PixelData() + static_cast<size_t>(y) * width, reduced.ScanLine(y),
                    width) != 0) {
      return false;
    }
  }
  return true;
}

// The work bitmaps of a group of frames, one per frame, at the banner size.
struct TWorkBitmaps {
  std::array<std::unique_ptr<TBitmap>, kMaxDitherChains> bitmaps;

  // Work bitmap k at the banner size. A new one is black, and is held at 24 bits per pixel from the
  // start: the palette build turns the platform's default format into that anyway.
  TBitmap& At(int k, const TBannerSettings& s) {
    std::unique_ptr<TBitmap>& bitmap = bitmaps[static_cast<size_t>(k)];
    if (!bitmap) bitmap = std::make_unique<TBitmap>(s.Width, s.Height, TPixelFormat::pf24bit);
    SizeWorkBitmap(*bitmap, s);
    return *bitmap;
  }
};

// The reduced frames of a group, in order; when a picture could not be read, the frames before it
// and its failure.
struct TFrameGroup {
  std::vector<TReducedFrame> frames;
  std::exception_ptr error;
};

// Makes the `size` frames from `first` on. Each picture is stretched over its work bitmap; a
// picture that cannot be drawn leaves it as the frame before would have left it: a later work
// bitmap of the group then takes the pixels of the one before it, and the first one's are made by
// restoreFirst. Pictures are released before the reductions, one held at a time. A failure to read
// the first picture passes on; one of a later picture still gives the frames before it. With
// drawn, the drawn work bitmaps are kept there, or, once it is complete, taken from there.
template <class RestoreFirst>
TFrameGroup MakeFrameGroup(TWorkBitmaps& work, int first, int size,
                           const TBannerPictureSource& pictures, const TBannerSettings& settings,
                           TDrawnFrames* drawn, RestoreFirst restoreFirst) {
  TFrameGroup group;
  int made = 0;
  for (int k = 0; k < size; ++k) {
    TBitmap& bitmap = work.At(k, settings);
    if (drawn != nullptr && drawn->complete) {
      bitmap.Assign(drawn->frames[static_cast<size_t>(first + k)].get());
      ++made;
      continue;
    }
    try {
      const std::shared_ptr<TGraphic> picture = pictures(first + k);
      if (!DrawPicture(bitmap, picture.get(), settings)) {
        if (k == 0) {
          restoreFirst(bitmap);
        } else {
          bitmap.Assign(&work.At(k - 1, settings));
        }
      }
    } catch (...) {
      if (k == 0) throw;
      group.error = std::current_exception();
      break;
    }
    if (drawn != nullptr) {
      auto copy = std::make_unique<TBitmap>();
      copy->Assign(&bitmap);
      drawn->frames[static_cast<size_t>(first + k)] = std::move(copy);
    }
    ++made;
  }
  const bool plain = PlainFrames(settings);
  if (made == 1 && plain) {
    group.frames.push_back(
        {ReduceFrame(work.At(0, settings), BannerFrameColors(settings, first)), {}});
    return group;
  }
  std::vector<TBitmap*> bitmaps;
  std::vector<HPALETTE> palettes;
  for (int k = 0; k < made; ++k) {
    bitmaps.push_back(&work.At(k, settings));
    const int colors = BannerFrameColors(settings, first + k);
    palettes.push_back(
        drawn != nullptr && drawn->complete
            ? drawn->Palette(*bitmaps.back(), first + k, colors, settings.PaletteRefinement)
            : FramePalette(*bitmaps.back(), colors, settings.PaletteRefinement));
  }
  const int strength =
      (settings.Dither * kFullDitherStrength + kMaxBannerDither / 2) / kMaxBannerDither;
  int k = 0;
  for (std::unique_ptr<TBitmap>& reduced :
       ReduceBitmapGroupColors(bitmaps, palettes, TDitherKind::dkFloydSteinberg, strength)) {
    MakeLossy(*reduced, palettes[static_cast<size_t>(k)], BannerFrameColors(settings, first + k),
              settings.Lossy);
    group.frames.push_back({std::move(reduced), {}});
    ++k;
  }
  return group;
}

// Hands the frames of a group to the consumer in order, then passes on its failure.
void DeliverGroup(int first, TFrameGroup& group, const TFrameConsumer& consume) {
  for (size_t k = 0; k < group.frames.size(); ++k) {
    consume(first + static_cast<int>(k), std::move(group.frames[k]));
  }
  if (group.error) std::rethrow_exception(group.error);
}

// The groups one after the other on the calling thread. The last work bitmap of a group holds the
// frame before the next group, so an undrawable first picture repeats it (black for frame 0).
void ComposeFramesInOrder(const TFrameGroups& groups, const TBannerPictureSource& pictures,
                          const TBannerSettings& settings, TDrawnFrames* drawn,
                          const TFrameConsumer& consume) {
  TWorkBitmaps work;
  for (int g = 0; g < groups.Count(); ++g) {
    const int first = groups.First(g);
    TFrameGroup group = MakeFrameGroup(
        work, first, groups.Size(g), pictures, settings, drawn, [&](TBitmap& bitmap) {
          if (first == 0) {
            FillBlack(bitmap);
          } else {
            bitmap.Assign(&work.At(groups.Size(g - 1) - 1, settings));
          }
        });
    DeliverGroup(first, group, consume);
  }
}

// Groups are independent until their frames are appended, so workers make them each on work
// bitmaps of their own, and the calling thread appends the frames in order. The output is the same
// as in order: a frame whose picture cannot be drawn repeats what the work bitmap would have held,
// the last drawable picture before it (or black).
//
// With `encode`, workers also code each frame's image data, so that the calling thread, which
// appends and writes the frames in order, has little more to do than copy them.
void ComposeFramesInParallel(const TFrameGroups& groups, int threads,
                             const TBannerPictureSource& pictures, const TBannerSettings& settings,
                             TDrawnFrames* drawn, bool encode, const TFrameConsumer& consume) {
  auto makeGroup = [&](TWorkBitmaps& work, int g) {
    const int first = groups.First(g);
    int index = first;
    TFrameGroup group = MakeFrameGroup(work, first, groups.Size(g), pictures, settings, drawn,
                                       [&](TBitmap& bitmap) {
                                         for (int j = first - 1; j >= 0; --j) {
                                           const std::shared_ptr<TGraphic> picture = pictures(j);
                                           if (DrawPicture(bitmap, picture.get(), settings)) return;
                                         }
                                         FillBlack(bitmap);
                                       });
    if (encode) {
      for (TReducedFrame& frame : group.frames) {
        frame.imageData = EncodeFrameData(*frame.bitmap, BannerFrameColors(settings, index++));
      }
    }
    return group;
  };
  RunInOrder<TWorkBitmaps, TFrameGroup>(
      groups.Count(), threads, makeGroup,
      [&](int g, TFrameGroup group) { DeliverGroup(groups.First(g), group, consume); });
}

}  // namespace

TRect BannerPictureRect(int pictureWidth, int pictureHeight, int bannerWidth, int bannerHeight,
                        TBannerFit fit) {
  if (fit == TBannerFit::bfStretch || pictureWidth <= 0 || pictureHeight <= 0) {
    return Rect(0, 0, bannerWidth, bannerHeight);
  }
  const int64_t pw = pictureWidth, ph = pictureHeight, bw = bannerWidth, bh = bannerHeight;
  // Wider than the banner (relatively): contain fits the width, cover the height.
  const bool wider = pw * bh >= ph * bw;
  int64_t w, h;
  if (wider == (fit == TBannerFit::bfContain)) {
    w = bw;
    h = std::max<int64_t>(1, (ph * bw + pw / 2) / pw);
  } else {
    h = bh;
    w = std::max<int64_t>(1, (pw * bh + ph / 2) / ph);
  }
  // Floor division keeps an odd overflow of cover on the right and bottom.
  const auto half = [](int64_t d) { return d >= 0 ? d / 2 : -((-d + 1) / 2); };
  const int64_t left = half(bw - w), top = half(bh - h);
  return Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + w),
              static_cast<int>(top + h));
}

int AddBannerFrame(TGIFImage& gif, TBitmap& reduced, int delayTenths, int loopCount) {
  const int n = gif.AddFrame(reduced);
  TGIFSubImage* frame = gif.Frames().FrameAt(n);
  if (n == 0) {
    auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
    loop->LoopCount = static_cast<uint16_t>(loopCount);
    frame->Extensions().Append(std::move(loop));
  }
  auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
  control->SetDelayTime(static_cast<uint16_t>(delayTenths * 10));
  frame->Extensions().Append(std::move(control));
  return n;
}

std::unique_ptr<TGIFImage> ComposeWithDrawnFrames(int count, const TBannerPictureSource& pictures,
                                                  const TBannerSettings& settings,
                                                  const TBannerFrameEvent& onFrame, TStream* output,
                                                  TDrawnFrames* drawn) {
  auto gif = std::make_unique<TGIFImage>();
  // What the image's save writes: the header, each frame's blocks, the trailer. With an output the
  // header goes out once frame 0 is in, and every frame as soon as it is appended, while the
  // workers go on with the next frames.
  TMemoryStream header;
  int64_t headerPosition = 0;
  // A frame's blocks are gathered here and go out in one write: written straight to a file they
  // would be a system call for every 255-byte sub-block.
  TMemoryStream frameBytes;
  const TFrameConsumer consume = [&](int index, TReducedFrame made) {
    const std::unique_ptr<TBitmap>& reduced = made.bitmap;
    if (onFrame) onFrame(index, count, *reduced);
    const int n =
        AddBannerFrame(*gif, *reduced, BannerFrameDelay(settings, index), settings.LoopCount);
    TGIFSubImage& frame = *gif->Frames().FrameAt(n);
    // The reduced bitmap's colour table has 256 slots; the palette's colours come first and the
    // pixels use nothing else, so the rest goes, and with it the unneeded index bits.
    TGIFLocalColorMap& colors = frame.LocalColorMap();
    const int frameColors = BannerFrameColors(settings, index);
    while (colors.Count() > frameColors) colors.RemoveColor(colors.Count() - 1);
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
    if (!made.imageData.empty() && EncodedFor(frame, *reduced, frameColors, *gif)) {
      frame.WriteWithImageData(frameBytes, made.imageData);
    } else {
      frame.WriteTo(frameBytes);
    }
    output->WriteBuffer(frameBytes.Memory(), static_cast<size_t>(frameBytes.Size()));
  };
  // Frames are made in groups: more threads than groups would wait.
  const TFrameGroups groups =
      GroupFrames(count, ResolveThreads(settings.Threads, count), output != nullptr);
  const int threads = std::min(ResolveThreads(settings.Threads, count), groups.Count());
  if (threads <= 1) {
    ComposeFramesInOrder(groups, pictures, settings, drawn, consume);
  } else {
    ComposeFramesInParallel(groups, threads, pictures, settings, drawn, output != nullptr, consume);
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

std::unique_ptr<TGIFImage> ComposeBanner(int count, const TBannerPictureSource& pictures,
                                         const TBannerSettings& settings,
                                         const TBannerFrameEvent& onFrame, TStream* output) {
  CheckBannerSettings(count, settings);
  return ComposeWithDrawnFrames(count, pictures, settings, onFrame, output, nullptr);
}

std::unique_ptr<TGIFImage> ComposeBanner(const std::vector<const TBitmap*>& pictures,
                                         const TBannerSettings& settings,
                                         const TBannerFrameEvent& onFrame, TStream* output) {
  const TBannerPictureSource source = [&](int index) {
    // Drawing only reads the picture; the non-owning handle never deletes it.
    return std::shared_ptr<TGraphic>(std::shared_ptr<TGraphic>(),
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
