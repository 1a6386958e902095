// Platform layer speed: BMP and JPEG decoding, and stretching a photo to banner sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/bitmap.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "platform/jpeg.h"
#include "support/jpeg_samples.h"
#include "support/pictures.h"

namespace zazav {
namespace {

constexpr int kPhotoWidth = 2000;
constexpr int kPhotoHeight = 1500;

// A photo-like 24-bit picture: smooth gradients, a few soft shapes and sensor-like noise.
const TBitmap& Photo() {
  static const std::unique_ptr<TBitmap> photo = [] {
    uint32_t seed = 12345;
    return MakeBitmap(kPhotoWidth, kPhotoHeight, [&](int x, int y) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>((seed >> 24) % 17) - 8;
      const int dx = x - 1200, dy = y - 600;
      const bool disc = dx * dx + dy * dy < 350 * 350;
      int r = x * 255 / kPhotoWidth, g = y * 255 / kPhotoHeight, bl = 128 + (x - y) / 16;
      if (disc) r = 230, g = 180 - dy / 8, bl = 60;
      return TRGB{static_cast<uint8_t>(std::clamp(r + noise, 0, 255)),
                  static_cast<uint8_t>(std::clamp(g + noise, 0, 255)),
                  static_cast<uint8_t>(std::clamp(bl + noise, 0, 255))};
    });
  }();
  return *photo;
}

std::vector<uint8_t> PhotoAsBmp(TPixelFormat format) {
  TBitmap b;
  b.Assign(&Photo());
  b.SetPixelFormat(format);
  return EncodeBMP(b);
}

std::vector<uint8_t> PhotoAsJpeg(int quality) {
  const TBitmap& photo = Photo();
  std::vector<uint8_t> samples;
  samples.reserve(size_t{kPhotoWidth} * kPhotoHeight * 3);
  for (int y = 0; y < kPhotoHeight; ++y) {
    samples.insert(samples.end(), photo.ScanLine(y), photo.ScanLine(y) + kPhotoWidth * 3);
  }
  EncodeSpec spec;
  spec.width = kPhotoWidth;
  spec.height = kPhotoHeight;
  spec.input = JCS_EXT_BGR;
  spec.quality = quality;
  return EncodeJpeg(spec, samples);
}

void SetPixelRate(benchmark::State& state, int64_t pixelsPerIteration) {
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(pixelsPerIteration) / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DecodeBmp(benchmark::State& state) {
  const auto format = static_cast<TPixelFormat>(state.range(0));
  const std::vector<uint8_t> file = PhotoAsBmp(format);
  for (auto _ : state) {
    TBitmap b;
    b.LoadFromBytes(file);
    benchmark::DoNotOptimize(b.ScanLine(0));
  }
  SetPixelRate(state, int64_t{kPhotoWidth} * kPhotoHeight);
}
BENCHMARK(BM_DecodeBmp)
    ->ArgName("pf24bit")
    ->Arg(static_cast<int>(TPixelFormat::pf24bit))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp)
    ->ArgName("pf8bit")
    ->Arg(static_cast<int>(TPixelFormat::pf8bit))
    ->Unit(benchmark::kMillisecond);

void BM_DecodeJpegQuality90(benchmark::State& state) {
  const std::vector<uint8_t> file = PhotoAsJpeg(90);
  for (auto _ : state) {
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(file);
    benchmark::DoNotOptimize(jpeg.Bitmap());
  }
  SetPixelRate(state, int64_t{kPhotoWidth} * kPhotoHeight);
}
BENCHMARK(BM_DecodeJpegQuality90)->Unit(benchmark::kMillisecond);

// The composer's step: the photo stretched over a banner-sized bitmap (device format).
void BM_StretchPhoto(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const TBitmap& photo = Photo();
  TBitmap banner(side, side);
  for (auto _ : state) {
    banner.Canvas().StretchDraw(banner.Canvas().ClipRect(), const_cast<TBitmap&>(photo));
    benchmark::DoNotOptimize(banner.ScanLine(0));
  }
  SetPixelRate(state, int64_t{kPhotoWidth} * kPhotoHeight);
  state.counters["dst Mpx/s"] = benchmark::Counter(static_cast<double>(side) * side / 1e6,
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StretchPhoto)->ArgName("side")->Arg(130)->Arg(999)->Unit(benchmark::kMillisecond);

// A part of the photo stretched over a 999 x 999 24-bit bitmap: 1600 x 1200 shrinks on both axes
// (the banner composer's frames), 640 x 480 enlarges on both, 1600 x 600 shrinks one and enlarges
// the other.
void BM_StretchPart(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const TBitmap& photo = Photo();
  TBitmap work(999, 999, TPixelFormat::pf24bit);
  for (auto _ : state) {
    StretchBlit(work, Rect(0, 0, 999, 999), photo, Rect(100, 100, 100 + width, 100 + height));
    benchmark::DoNotOptimize(work.ScanLine(0));
  }
  state.counters["dst Mpx/s"] =
      benchmark::Counter(999.0 * 999 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StretchPart)
    ->ArgNames({"w", "h"})
    ->Args({1600, 1200})
    ->Args({640, 480})
    ->Args({1600, 600})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zazav
