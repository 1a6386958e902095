// The animation painter on its own thread: how long its synchronised paint of a 999 × 999 frame
// holds the main thread (against a plain copy of a bitmap of that size, the least a paint does),
// and how evenly it keeps a delay of 30 (360 ms) over 100 frames with its lag correction.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_painter.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/thread.h"

namespace zazav {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// frames full-screen frames of side × side with 256 colours of noise, each with a Graphic
// Control Extension of the given delay and disposal; frame 0 loops for ever.
std::unique_ptr<TGIFImage> NoiseAnimation(int side, int frames, int delay, int disposal) {
  auto image = std::make_unique<TGIFImage>();
  image->SetWidth(side);
  image->SetHeight(side);
  uint32_t seed = 1;
  for (int f = 0; f < frames; ++f) {
    auto frame = std::make_unique<TGIFSubImage>(image.get());
    if (f == 0) frame->Extensions().Append(std::make_unique<TGIFAppExtNSLoop>(frame.get()));
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame.get());
    control->SetDelayTime(static_cast<uint16_t>(delay));
    control->SetDisposalMethod(disposal);
    frame->Extensions().Append(std::move(control));
    frame->SetPlacement(0, 0, side, side);
    for (int k = 0; k < 256; ++k) {
      frame->LocalColorMap().AppendColor(
          RGBColor(uint8_t(k), uint8_t(255 - k), uint8_t(k * 7 + f * 40)));
    }
    for (int y = 0; y < side; ++y) {
      uint8_t* row = frame->PixelRow(y);
      for (int x = 0; x < side; ++x) {
        seed = seed * 1664525u + 1013904223u;
        row[x] = static_cast<uint8_t>(seed >> 24);
      }
    }
    image->AddFrame(std::move(frame));
  }
  return image;
}

// Plays a 999 × 999 animation on its own thread; every synchronised call the main thread runs
// after the first frame (whose bitmap is made in its paint) is one paint of a frame rendered
// ahead. Counters: mean and worst paint, and a 999 × 999 24-bit copy measured in the same run.
void BM_SynchronisedPaint999(benchmark::State& state) {
  const int disposal = static_cast<int>(state.range(0));
  constexpr int kSide = 999;
  constexpr int kPaints = 24;
  auto image = NoiseAnimation(kSide, 4, 3, disposal);
  image->SetDrawFlags(dfOwnThread | dfPlayFrames | dfRepeat | dfSeeThrough | dfDirectDraw);
  TBitmap surface(kSide, kSide, TPixelFormat::pf24bit);
  std::vector<double> paints;
  for (auto _ : state) {
    int seen = 0;
    image->Draw(surface.Canvas(), surface.Canvas().ClipRect());
    // Polled without waiting, so that only the running of a call is timed.
    while (seen < kPaints + 1) {
      const auto start = Clock::now();
      if (CheckSynchronize(0)) {
        const double ms = Ms(Clock::now() - start);
        if (seen > 0) paints.push_back(ms);
        ++seen;
      } else {
        std::this_thread::yield();
      }
    }
    image->StopAllPainting();
  }
  // The peer: one plain copy of a 24-bit bitmap of the same size.
  TBitmap source(kSide, kSide, TPixelFormat::pf24bit);
  std::vector<double> copies;
  for (int i = 0; i < kPaints; ++i) {
    const auto start = Clock::now();
    surface.Canvas().CopyRect(surface.Canvas().ClipRect(), source.Canvas(),
                              source.Canvas().ClipRect());
    copies.push_back(Ms(Clock::now() - start));
  }
  double sum = 0;
  for (double p : paints) sum += p;
  double copySum = 0;
  for (double c : copies) copySum += c;
  const double mean = sum / static_cast<double>(paints.size());
  const double copyMean = copySum / static_cast<double>(copies.size());
  state.counters["paint_mean_ms"] = mean;
  state.counters["paint_max_ms"] = *std::max_element(paints.begin(), paints.end());
  state.counters["copy_mean_ms"] = copyMean;
  state.counters["paint_per_copy"] = mean / copyMean;
}
BENCHMARK(BM_SynchronisedPaint999)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("disposal")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// 100 frames of a 130 × 130 banner at Delay Time 30 on a painter thread: the period between
// frames (taken when each frame's paint starts on the main thread) against the planned 360 ms.
void BM_FramePeriodDelay30(benchmark::State& state) {
  constexpr int kFrames = 100;
  constexpr double kPlanned = 30.0 * DelayUnitMs;
  auto image = NoiseAnimation(130, 10, 30, 1);
  image->SetDrawFlags(dfOwnThread | dfPlayFrames | dfRepeat | dfDirectDraw);
  std::vector<Clock::time_point> starts;
  image->OnFramePaint = [&](TPersistent*) { starts.push_back(Clock::now()); };
  TBitmap surface(130, 130, TPixelFormat::pf24bit);
  double mean = 0, worst = 0;
  for (auto _ : state) {
    starts.clear();
    image->Draw(surface.Canvas(), surface.Canvas().ClipRect());
    while (static_cast<int>(starts.size()) < kFrames + 1) CheckSynchronize(500);
    image->StopAllPainting();
    for (int i = 1; i <= kFrames; ++i) {
      const double period = Ms(starts[static_cast<size_t>(i)] - starts[static_cast<size_t>(i - 1)]);
      mean += period / kFrames;
      worst = std::max(worst, std::abs(period - kPlanned));
    }
  }
  state.counters["period_mean_ms"] = mean;
  state.counters["mean_off_percent"] = 100.0 * (mean - kPlanned) / kPlanned;
  state.counters["worst_off_ms"] = worst;
}
BENCHMARK(BM_FramePeriodDelay30)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zazav
