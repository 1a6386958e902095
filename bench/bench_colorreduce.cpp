// Colour reduction of banner frames: the exact fast nearest-entry lookup against a plain scan of
// the palette inside a Floyd–Steinberg reduction, octree palette building, and the whole
// palette + reduction step of one 999 × 999 frame, and a reduction with a wider kernel. Single
// thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "colorreduce/dither.h"
#include "colorreduce/quantizer.h"
#include "colorreduce/reduce.h"
#include "support/pictures.h"

namespace zazav {
namespace {

constexpr int kSide = 999;

// A photo-like frame: smooth gradients, sensor-like noise and a few hard-edged shapes.
std::unique_ptr<TBitmap> PhotoFrame(uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 6.0);
  auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); };
  const double cx = kSide * 0.6, cy = kSide * 0.4, radius = kSide * 0.22;
  return MakeBitmap(kSide, kSide, [&](int x, int y) {
    const double u = double(x) / kSide, v = double(y) / kSide;
    double r = 40 + 170 * u + 30 * std::sin(7 * v);
    double g = 60 + 120 * v + 40 * std::cos(5 * u + 3 * v);
    double b = 200 - 150 * u * v;
    if (std::hypot(x - cx, y - cy) < radius) {  // a red ball with shading
      const double shade = 1.0 - std::hypot(x - cx + 40, y - cy + 40) / (1.6 * radius);
      r = 90 + 160 * shade, g = 20 + 40 * shade, b = 30 + 30 * shade;
    } else if (x > kSide / 8 && x < kSide / 3 && y > kSide / 2) {  // a dark box
      r = 30 + 20 * v, g = 35 + 10 * u, b = 25;
    } else if ((x / 60 + y / 60) % 7 == 0) {  // bright tiles
      r = 235, g = 225 - 40 * u, b = 140;
    }
    // Braced initialisation draws the noise in the order red, green, blue.
    return TRGB{clamp(r + noise(random)), clamp(g + noise(random)), clamp(b + noise(random))};
  });
}

HPALETTE FramePalette(TBitmap& frame) {
  TBitmap* list[] = {&frame};
  return BuildOptimizedPalette(list, 256, 8, false);
}

// The nearest-entry search as a plain scan: one platform search over the whole palette per pixel.
class PlainScanLookup final : public TColorLookup {
 public:
  explicit PlainScanLookup(const HPALETTE& palette) : TColorLookup(palette), palette_(palette) {
    colorCount_ = PaletteEntryCount(palette);
  }
  uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                       uint8_t& outBlue) override {
    const int index = GetNearestPaletteIndex(palette_, RGBColor(red, green, blue));
    const TPaletteEntry& e = palette_->Entry(index);
    outRed = e.peRed, outGreen = e.peGreen, outBlue = e.peBlue;
    return static_cast<uint8_t>(index);
  }

 private:
  HPALETTE palette_;
};

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + a.Width(), b.ScanLine(y))) return false;
  }
  return true;
}

// CPU time of the calling thread: the machine may be shared, and the ratio should not depend on
// what else runs.
double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Seconds(const std::function<void()>& work) {
  const double start = ThreadSeconds();
  work();
  return ThreadSeconds() - start;
}

// Both lookups inside a full Floyd–Steinberg reduction of photo-like frames, each onto its own
// octree palette: the plain scan one frame at a time, the fast lookup one frame at a time and two
// frames side by side (as the banner composer reduces them). Each way runs in turns with the
// others for several rounds and keeps its fastest round, so that a busy moment of a shared machine
// does not decide the ratio. Reports the times per frame, both speed-ups and whether every index
// agreed.
void BM_FastLookupVsPlainScan(benchmark::State& state) {
  constexpr int kFrames = 4, kRounds = 3;
  std::vector<std::unique_ptr<TBitmap>> frames;
  std::vector<HPALETTE> palettes;
  for (int i = 0; i < kFrames; ++i) {
    frames.push_back(PhotoFrame(100 + i));
    palettes.push_back(FramePalette(*frames.back()));
  }
  double plain = 1e9, fast = 1e9, paired = 1e9;
  bool identical = true;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      std::vector<std::unique_ptr<TBitmap>> slow(kFrames), quick(kFrames), pair(kFrames);
      plain = std::min(plain, Seconds([&] {
                         for (int i = 0; i < kFrames; ++i) {
                           PlainScanLookup lookup(palettes[i]);
                           slow[i] = ReduceBitmapWithLookup(
                               *frames[i], lookup, TDitherKind::dkFloydSteinberg, palettes[i]);
                         }
                       }));
      fast = std::min(fast, Seconds([&] {
                        for (int i = 0; i < kFrames; ++i) {
                          quick[i] =
                              ReduceBitmapColors(*frames[i], TPaletteReduction::prCustomPalette,
                                                 TDitherKind::dkFloydSteinberg, 0, palettes[i]);
                        }
                      }));
      paired = std::min(paired, Seconds([&] {
                          for (int i = 0; i < kFrames; i += 2) {
                            auto two = ReduceBitmapPairColors(*frames[i], palettes[i],
                                                              *frames[i + 1], palettes[i + 1],
                                                              TDitherKind::dkFloydSteinberg);
                            pair[i] = std::move(two[0]);
                            pair[i + 1] = std::move(two[1]);
                          }
                        }));
      for (int i = 0; i < kFrames; ++i) {
        identical = identical && SamePixels(*slow[i], *quick[i]) && SamePixels(*slow[i], *pair[i]);
      }
    }
  }
  state.counters["plain_ms"] = 1000 * plain / kFrames;
  state.counters["fast_ms"] = 1000 * fast / kFrames;
  state.counters["paired_ms"] = 1000 * paired / kFrames;
  state.counters["speedup"] = plain / fast;
  state.counters["speedup_paired"] = plain / paired;
  state.counters["identical"] = identical ? 1 : 0;
  if (!identical) state.SkipWithError("fast lookup and plain scan disagree");
}
BENCHMARK(BM_FastLookupVsPlainScan)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OctreePalette(benchmark::State& state) {
  auto frame = PhotoFrame(7);
  for (auto _ : state) benchmark::DoNotOptimize(FramePalette(*frame));
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * kSide * kSide / 1e6,
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OctreePalette)->Unit(benchmark::kMillisecond);

void BM_FloydSteinbergReduce(benchmark::State& state) {
  auto frame = PhotoFrame(7);
  const HPALETTE palette = FramePalette(*frame);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReduceBitmapColors(*frame, TPaletteReduction::prCustomPalette,
                                                TDitherKind::dkFloydSteinberg, 0, palette));
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * kSide * kSide / 1e6,
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FloydSteinbergReduce)->Unit(benchmark::kMillisecond);

// The same reduction with Stucki's twelve weights, which the error-diffusion kernel walks by its
// weight table (Floyd–Steinberg's table has a walk of its own).
void BM_StuckiReduce(benchmark::State& state) {
  auto frame = PhotoFrame(7);
  const HPALETTE palette = FramePalette(*frame);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReduceBitmapColors(*frame, TPaletteReduction::prCustomPalette,
                                                TDitherKind::dkStucki, 0, palette));
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * kSide * kSide / 1e6,
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StuckiReduce)->Unit(benchmark::kMillisecond);

// The same reduction onto the colour cube, whose lookup is plain arithmetic: what the reduction
// costs besides the nearest-entry search.
void BM_ColorCubeReduce(benchmark::State& state) {
  auto frame = PhotoFrame(7);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReduceBitmapColors(*frame, TPaletteReduction::prColorCube,
                                                TDitherKind::dkFloydSteinberg, 0, nullptr));
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * kSide * kSide / 1e6,
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ColorCubeReduce)->Unit(benchmark::kMillisecond);

// Pixel by pixel onto the colour cube, as a GIF frame is rendered dithered for a display with
// few colours: one ditherer call per pixel.
void BM_FloydSteinbergByPixel(benchmark::State& state) {
  auto frame = PhotoFrame(7);
  TNetscapeColorLookup lookup;
  std::vector<uint8_t> out(kSide);
  for (auto _ : state) {
    TFloydSteinbergDitherer ditherer(kSide, lookup);
    for (int row = 0; row < kSide; ++row) {
      const uint8_t* source = frame->ScanLine(row);
      uint8_t r, g, b;
      for (int column = ditherer.CurrentColumn(); column >= 0 && column < kSide;
           column = ditherer.CurrentColumn()) {
        const uint8_t* p = source + 3 * column;
        out[column] = ditherer.DitherPixel(p[2], p[1], p[0], r, g, b);
      }
      ditherer.NextRow();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * kSide * kSide / 1e6,
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FloydSteinbergByPixel)->Unit(benchmark::kMillisecond);

// What the banner composer does per frame: its palette, then the reduction onto it.
void BM_PaletteAndReduceFrame(benchmark::State& state) {
  auto frame = PhotoFrame(7);
  for (auto _ : state) {
    const HPALETTE palette = FramePalette(*frame);
    benchmark::DoNotOptimize(ReduceBitmapColors(*frame, TPaletteReduction::prCustomPalette,
                                                TDitherKind::dkFloydSteinberg, 0, palette));
  }
  state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * kSide * kSide / 1e6,
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaletteAndReduceFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zazav
