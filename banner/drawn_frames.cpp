/*
 * Keeps a banner's drawn frames between the attempts of a size search. Each frame is held either
 * as a shared bitmap or, after SetCompact, as subsampled YCbCr bytes in one block; Hold writes
 * those bytes and Frame expands them again on every call. Palette caches FramePalette results
 * under a mutex so that workers share them. DrawFramesForEach draws every picture for several
 * settings on a worker pool and gathers the results in picture order. PaletteSource thins large
 * frames before a palette is built from them.
 */
#include "banner/drawn_frames.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "banner/frame_palette.h"
#include "platform/ordered_worker_pool.h"

namespace zazav {

namespace {

// Clamps a fixed-point result that rounding or strong chroma has pushed outside the byte range.
uint8_t Level(int value) {
  return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

// Luma takes one byte per pixel, and each chroma plane one byte per 2 x 2 block, rounded up each
// way. For example, a 5 x 3 frame takes 15 + 2 * 3 * 2 = 27 bytes.
size_t CompactFrameBytes(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) +
         2 * static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2);
}

// Full-range BT.601 in 16-bit fixed point, as JPEG files hold colour: the luma rows, then the
// blue and the red chroma at half the size each way.
void CompactFrame(const TBitmap& frame, uint8_t* into) {
  const int width = frame.Width(), height = frame.Height();
  const int chromaWidth = (width + 1) / 2;
  uint8_t* luma = into;
  uint8_t* blueChroma = luma + static_cast<size_t>(width) * height;
  uint8_t* redChroma = blueChroma + static_cast<size_t>(chromaWidth) * ((height + 1) / 2);
  for (int y = 0; y < height; y += 2) {
    // At an odd bottom edge, the last block has a single row; pairColumns does the same for an odd
    // right edge.
    const int pairRows = std::min(2, height - y);
    for (int x = 0; x < width; x += 2) {
      const int pairColumns = std::min(2, width - x);
      int blue = 0, red = 0;
      for (int dy = 0; dy < pairRows; ++dy) {
        const uint8_t* p = frame.ScanLine(y + dy) + static_cast<size_t>(x) * 3;
        uint8_t* l = luma + static_cast<size_t>(y + dy) * width + x;
        for (int dx = 0; dx < pairColumns; ++dx, p += 3) {
          const int b = p[0], g = p[1], r = p[2];
          // The luma weights sum to 65536, so white gives (255*65536 + 32768) >> 16 = 255; the
          // 32768 rounds to nearest.
          l[dx] = static_cast<uint8_t>((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
          // The chroma products are summed unshifted over the block so that rounding happens only
          // once. Each coefficient set sums to zero, so a grey pixel adds 0 and comes out at 128.
          blue += -11059 * r - 21709 * g + 32768 * b;
          red += 32768 * r - 27439 * g - 5329 * b;
        }
      }
      const int n = pairRows * pairColumns;
      const size_t at = static_cast<size_t>(y / 2) * chromaWidth + x / 2;
      // A whole block divides by 4 × 65536 with a shift of 18, and 131072 is half that divisor,
      // for rounding. A partial block at an odd edge divides by its pixel count first, then shifts
      // by 16.
      if (n == 4) {
        blueChroma[at] = Level(128 + ((blue + 131072) >> 18));
        redChroma[at] = Level(128 + ((red + 131072) >> 18));
      } else {
        blueChroma[at] = Level(128 + ((blue / n + 32768) >> 16));
        redChroma[at] = Level(128 + ((red / n + 32768) >> 16));
      }
    }
  }
}

// Builds a new bitmap on every call, so each Frame of a compact frame pays a full conversion.
TDrawnFrame ExpandFrame(const uint8_t* from, int width, int height) {
  auto frame = std::make_shared<TBitmap>(width, height, TPixelFormat::pf24bit);
  const int chromaWidth = (width + 1) / 2;
  const uint8_t* luma = from;
  const uint8_t* blueChroma = luma + static_cast<size_t>(width) * height;
  const uint8_t* redChroma = blueChroma + static_cast<size_t>(chromaWidth) * ((height + 1) / 2);
  for (int y = 0; y < height; ++y) {
    uint8_t* out = frame->ScanLine(y);
    const uint8_t* row = luma + static_cast<size_t>(y) * width;
    const uint8_t* blue = blueChroma + static_cast<size_t>(y / 2) * chromaWidth;
    const uint8_t* red = redChroma + static_cast<size_t>(y / 2) * chromaWidth;
    for (int x = 0; x < width; x += 2) {
      // What the block's chroma adds to each channel, for both pixels of the row.
      const int cb = blue[x / 2] - 128, cr = red[x / 2] - 128;
      // These are the inverse coefficients in 16-bit fixed point, each with 32768 added for
      // rounding. Luma is shifted up 16 bits, so one shift brings the sum back to a level.
      const int addBlue = 116130 * cb + 32768, addGreen = -22554 * cb - 46802 * cr + 32768,
                addRed = 91881 * cr + 32768;
      // The bound stops at an odd width, where the last chroma block covers one column.
      for (int dx = 0; dx < 2 && x + dx < width; ++dx, out += 3) {
        const int l = row[x + dx] << 16;
        out[0] = Level((l + addBlue) >> 16);
        out[1] = Level((l + addGreen) >> 16);
        out[2] = Level((l + addRed) >> 16);
      }
    }
  }
  return frame;
}

// Call this before any Hold. The block is count times the per-frame bytes and starts unwritten, so
// Frame may only be asked for indices already held.
void TDrawnFrames::SetCompact(int count, int frameWidth, int frameHeight) {
  compact = true;
  width = frameWidth;
  height = frameHeight;
  compactFrames = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(count) *
                                                            CompactFrameBytes(width, height));
}

void TDrawnFrames::Hold(int index, const TDrawnFrame& frame) {
  // onHold sees the frame at full detail, before compaction subsamples its colour.
  if (onHold) onHold(index, frame);
  if (compact) {
    CompactFrame(*frame, compactFrames.get() +
                             static_cast<size_t>(index) * CompactFrameBytes(width, height));
  } else {
    // Indexes the vector directly, so frames must already be sized past index.
    frames[static_cast<size_t>(index)] = frame;
  }
}

TDrawnFrame TDrawnFrames::Frame(int index) const {
  if (!compact) return frames[static_cast<size_t>(index)];
  return ExpandFrame(
      compactFrames.get() + static_cast<size_t>(index) * CompactFrameBytes(width, height), width,
      height);
}

HPALETTE TDrawnFrames::Palette(int index, int colors, int refinement, TBannerPalette kind) {
  const auto key = std::make_tuple(index, colors, refinement, kind);
  {
    const std::lock_guard<std::mutex> hold(lock);
    const auto found = palettes.find(key);
    if (found != palettes.end()) return found->second;
  }
  const auto i = static_cast<size_t>(index);
  // The palette source for the index is used when there is one; otherwise the held frame is used,
  // expanded from compact bytes when compact.
  HPALETTE palette = FramePalette(i < paletteSources.size() ? paletteSources[i] : Frame(index),
                                  colors, refinement, kind);
  const std::lock_guard<std::mutex> hold(lock);
  palettes.emplace(key, palette);
  return palette;
}

std::vector<std::unique_ptr<TDrawnFrames>> DrawFramesForEach(
    int count, const TBannerPictureSource& pictures, const std::vector<TBannerSettings>& settings,
    int threads) {
  // hardware_concurrency may report 0, which the clamp raises to 1. There are never more workers
  // than pictures.
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  threads = std::clamp(threads, 1, std::max(count, 1));
  std::vector<std::unique_ptr<TDrawnFrames>> drawn;
  for (size_t s = 0; s < settings.size(); ++s) {
    drawn.push_back(std::make_unique<TDrawnFrames>());
    drawn.back()->frames.reserve(static_cast<size_t>(count));
  }
  // Workers keep no state of their own, so an empty struct fills RunInOrder's state type.
  struct TNoState {};
  RunInOrder<TNoState, std::vector<TDrawnFrame>>(
      count, threads,
      [&](TNoState&, int index) {
        // The picture is released when the worker returns, so only the pictures in flight are
        // held.
        const std::shared_ptr<const TSourcePicture> picture = pictures(index);
        std::vector<TDrawnFrame> frames;
        for (const TBannerSettings& s : settings) {
          frames.push_back(picture ? DrawFrame(*picture, s) : nullptr);
        }
        return frames;
      },
      [&](int index, std::vector<TDrawnFrame> frames) {
        for (size_t s = 0; s < settings.size(); ++s) {
          std::vector<TDrawnFrame>& kept = drawn[s]->frames;
          TDrawnFrame frame = std::move(frames[s]);
          // kept.back() is the frame of index - 1 only because the results of each index are
          // pushed here in order.
          if (frame == nullptr) {
            // The frame before, copied as the composer copies it, or black.
            if (index == 0) {
              frame = BlackFrame(settings[s]);
            } else {
              auto copy = std::make_shared<TBitmap>();
              copy->Assign(kept.back().get());
              frame = std::move(copy);
            }
          }
          kept.push_back(std::move(frame));
        }
      });
  // complete is set only after every frame has been pushed, since it tells the composer to draw
  // from frames.
  for (const std::unique_ptr<TDrawnFrames>& d : drawn) d->complete = true;
  return drawn;
}

TDrawnFrame PaletteSource(const TDrawnFrame& frame, int maxPixels) {
  const int width = frame->Width(), height = frame->Height();
  int step = 1;
  // Finds the smallest step whose rounded-up grid fits maxPixels. For example, 1000 x 800 with a
  // limit of 100000: step 2 gives 500 × 400 = 200000, and step 3 gives 334 × 267 = 89178, so the
  // step is 3.
  while (static_cast<int64_t>((width + step - 1) / step) * ((height + step - 1) / step) >
         maxPixels) {
    ++step;
  }
  if (step == 1) return frame;
  const int sampledWidth = (width + step - 1) / step, sampledHeight = (height + step - 1) / step;
  auto sampled = std::make_shared<TBitmap>(sampledWidth, sampledHeight, TPixelFormat::pf24bit);
  for (int y = 0; y < sampledHeight; ++y) {
    const uint8_t* from = frame->ScanLine(y * step);
    uint8_t* to = sampled->ScanLine(y);
    for (int x = 0; x < sampledWidth; ++x) {
      // Takes the top-left pixel of each step × step cell, without averaging.
      const uint8_t* p = from + static_cast<size_t>(x) * step * 3;
      to[x * 3] = p[0];
      to[x * 3 + 1] = p[1];
      to[x * 3 + 2] = p[2];
    }
  }
  return sampled;
}

}  // namespace zazav
