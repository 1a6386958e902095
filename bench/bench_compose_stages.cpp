// The cost of one banner frame, stage by stage: a photo-like 1600 x 1200 picture drawn on a
// 999 x 999 frame, its optimized palette, the Floyd–Steinberg reduction (alone, and frames side by
// side as the composer makes them), coding and writing the frame; and whole 8-frame banners on one
// and two threads. bench_compose.sh measures the command line end to end
// against ImageMagick; this shows where a frame's time goes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "banner/banner_composer.h"
#include "banner/banner_writer.h"
#include "banner/drawn_frame.h"
#include "banner/frame_palette.h"
#include "banner/indexed_frame.h"
#include "colorreduce/quantizer.h"
#include "colorreduce/reduce.h"
#include "examples/scene.h"
#include "platform/canvas.h"

namespace zazav {
namespace {

constexpr int kPhotoWidth = 1600, kPhotoHeight = 1200, kBanner = 999;

std::shared_ptr<TBitmap> Photo(uint32_t seed) {
  const std::vector<uint8_t> bgr = examples::RenderScene(kPhotoWidth, kPhotoHeight, seed);
  auto bitmap = std::make_shared<TBitmap>(kPhotoWidth, kPhotoHeight, TPixelFormat::pf24bit);
  for (int y = 0; y < kPhotoHeight; ++y) {
    std::copy_n(&bgr[static_cast<size_t>(y) * kPhotoWidth * 3], kPhotoWidth * 3,
                bitmap->ScanLine(y));
  }
  return bitmap;
}

const std::shared_ptr<TBitmap>& SharedPhoto() {
  static const std::shared_ptr<TBitmap> photo = Photo(1000);
  return photo;
}

std::unique_ptr<TBitmap> StretchedWork() {
  auto work = std::make_unique<TBitmap>(kBanner, kBanner, TPixelFormat::pf24bit);
  work->Canvas().StretchDraw(work->Canvas().ClipRect(), *SharedPhoto());
  return work;
}

// A plasma-like banner-sized picture: value noise of four octaves per channel, and grain.
std::unique_ptr<TBitmap> NoisyWork(uint32_t seed) {
  auto work = std::make_unique<TBitmap>(kBanner, kBanner, TPixelFormat::pf24bit);
  examples::TSceneRandom grain(seed);
  for (int y = 0; y < kBanner; ++y) {
    uint8_t* row = work->ScanLine(y);
    for (int x = 0; x < kBanner; ++x) {
      for (int c = 0; c < 3; ++c) {
        double v = 0, scale = 1.0 / 256;
        for (int octave = 0; octave < 4; ++octave, scale *= 4) {
          v += examples::ValueNoise(x * scale, y * scale, seed * 8 + c * 4 + octave) / (octave + 1);
        }
        v = v * 255 / 2.08 + static_cast<int>(grain.Next() % 49) - 24;
        row[3 * x + c] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
      }
    }
  }
  return work;
}

TBannerSettings BannerSettings() {
  TBannerSettings settings;
  settings.Width = settings.Height = kBanner;
  return settings;
}

// Drawing a frame: a new 999 x 999 bitmap, the photo stretched over it.
void BM_Stretch(benchmark::State& state) {
  const TSourcePicture picture{std::shared_ptr<TGraphic>(SharedPhoto())};
  const TBannerSettings settings = BannerSettings();
  for (auto _ : state) benchmark::DoNotOptimize(DrawFrame(picture, settings));
}
BENCHMARK(BM_Stretch)->Unit(benchmark::kMillisecond);

void BM_OptimizedPalette(benchmark::State& state) {
  auto work = StretchedWork();
  TBitmap* list[] = {work.get()};
  for (auto _ : state) benchmark::DoNotOptimize(BuildOptimizedPalette(list, 256, 8, false));
}
BENCHMARK(BM_OptimizedPalette)->Unit(benchmark::kMillisecond);

void BM_Reduce(benchmark::State& state) {
  auto work = StretchedWork();
  TBitmap* list[] = {work.get()};
  const HPALETTE palette = BuildOptimizedPalette(list, 256, 8, false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReduceBitmapColors(*work, TPaletteReduction::prCustomPalette,
                                                TDitherKind::dkFloydSteinberg, 0, palette));
  }
}
BENCHMARK(BM_Reduce)->Unit(benchmark::kMillisecond);

// Two frames reduced side by side, as the composer does; items are frames.
void BM_ReducePair(benchmark::State& state) {
  auto a = StretchedWork();
  auto b = std::make_unique<TBitmap>(kBanner, kBanner, TPixelFormat::pf24bit);
  b->Canvas().StretchDraw(b->Canvas().ClipRect(), *Photo(1001));
  TBitmap* listA[] = {a.get()};
  TBitmap* listB[] = {b.get()};
  const HPALETTE paletteA = BuildOptimizedPalette(listA, 256, 8, false);
  const HPALETTE paletteB = BuildOptimizedPalette(listB, 256, 8, false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ReduceBitmapPairColors(*a, paletteA, *b, paletteB, TDitherKind::dkFloydSteinberg));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ReducePair)->Unit(benchmark::kMillisecond);

// Frames reduced side by side in a group of state.range(0), as the composer does with more
// pictures; items are frames.
void BM_ReduceGroup(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<std::unique_ptr<TBitmap>> works;
  std::vector<HPALETTE> palettes;
  std::vector<TBitmap*> bitmaps;
  for (size_t i = 0; i < n; ++i) {
    works.push_back(std::make_unique<TBitmap>(kBanner, kBanner, TPixelFormat::pf24bit));
    works.back()->Canvas().StretchDraw(works.back()->Canvas().ClipRect(),
                                       *Photo(1000 + static_cast<uint32_t>(i)));
    TBitmap* list[] = {works.back().get()};
    palettes.push_back(BuildOptimizedPalette(list, 256, 8, false));
    bitmaps.push_back(works.back().get());
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ReduceBitmapGroupColors(bitmaps, palettes, TDitherKind::dkFloydSteinberg));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReduceGroup)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

// The last stages of a frame: its indices taken from the reduction, coded and written.
void BM_EncodeAndWrite(benchmark::State& state) {
  const TDrawnFrame frame = StretchedWork();
  const HPALETTE palette = FramePalette(frame, 256);
  const int colors = 256;
  const TIndexedFrame indexed =
      ReduceFrames(std::span(&frame, 1), std::span(&palette, 1), std::span(&colors, 1), {})[0];
  const TBannerSettings settings = BannerSettings();
  for (auto _ : state) {
    TMemoryStream out;
    TBannerWriter writer(out, settings, 1);
    writer.WriteFrame(0, indexed, TBannerWriter::EncodeFrame(indexed));
    writer.Finish();
    benchmark::DoNotOptimize(out.Size());
  }
}
BENCHMARK(BM_EncodeAndWrite)->Unit(benchmark::kMillisecond);

// The stages of noisy frames: the palette, four frames reduced side by side (items are frames),
// and coding and writing one.
void BM_NoisyPalette(benchmark::State& state) {
  auto work = NoisyWork(1);
  TBitmap* list[] = {work.get()};
  for (auto _ : state) benchmark::DoNotOptimize(BuildOptimizedPalette(list, 256, 8, false));
}
BENCHMARK(BM_NoisyPalette)->Unit(benchmark::kMillisecond);

void BM_NoisyReduceGroup(benchmark::State& state) {
  std::vector<std::unique_ptr<TBitmap>> works;
  std::vector<HPALETTE> palettes;
  std::vector<TBitmap*> bitmaps;
  for (uint32_t i = 0; i < 4; ++i) {
    works.push_back(NoisyWork(1 + i));
    TBitmap* list[] = {works.back().get()};
    palettes.push_back(BuildOptimizedPalette(list, 256, 8, false));
    bitmaps.push_back(works.back().get());
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ReduceBitmapGroupColors(bitmaps, palettes, TDitherKind::dkFloydSteinberg));
  }
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_NoisyReduceGroup)->Unit(benchmark::kMillisecond);

void BM_NoisyEncodeAndWrite(benchmark::State& state) {
  const TDrawnFrame frame = NoisyWork(1);
  const HPALETTE palette = FramePalette(frame, 256);
  const int colors = 256;
  const TIndexedFrame indexed =
      ReduceFrames(std::span(&frame, 1), std::span(&palette, 1), std::span(&colors, 1), {})[0];
  const TBannerSettings settings = BannerSettings();
  for (auto _ : state) {
    TMemoryStream out;
    TBannerWriter writer(out, settings, 1);
    writer.WriteFrame(0, indexed, TBannerWriter::EncodeFrame(indexed));
    writer.Finish();
    benchmark::DoNotOptimize(out.Size());
  }
}
BENCHMARK(BM_NoisyEncodeAndWrite)->Unit(benchmark::kMillisecond);

// Eight different photos into a banner, on state.range(0) threads, written while composing.
void BM_Banner(benchmark::State& state) {
  std::vector<std::shared_ptr<TBitmap>> photos;
  for (uint32_t i = 0; i < 8; ++i) photos.push_back(Photo(1000 + i));
  std::vector<std::shared_ptr<const TSourcePicture>> pictures;
  for (const std::shared_ptr<TBitmap>& photo : photos) {
    pictures.push_back(std::make_shared<const TSourcePicture>(std::shared_ptr<TGraphic>(photo)));
  }
  TBannerSettings settings = BannerSettings();
  settings.Threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TMemoryStream out;
    ComposeBanner(
        8, [&](int i) { return pictures[static_cast<size_t>(i)]; }, settings, {}, &out);
    benchmark::DoNotOptimize(out.Size());
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_Banner)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zazav
