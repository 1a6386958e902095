// The size-budget search: 40 photo-like pictures of the banner size (130 x 130) composed on one
// thread within a budget that forces fewer colours, so that the search bisects all the way. No
// other tool fits a GIF to a file size, so the peer is the plain composition of the same banner
// measured in the same run: the "vs_one_compose" counter says how many plain compositions the
// search costs. The goal is a search under 1 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "banner/banner_composer.h"
#include "banner/budget_search.h"
#include "examples/scene.h"
#include "gif/gif_image.h"

namespace zazav {
namespace {

constexpr int kSide = 130;
constexpr int kPictures = kMaxBannerImages;

const std::vector<std::shared_ptr<TBitmap>>& Pictures() {
  static const std::vector<std::shared_ptr<TBitmap>> pictures = [] {
    std::vector<std::shared_ptr<TBitmap>> list;
    for (int i = 0; i < kPictures; ++i) {
      const std::vector<uint8_t> bgr =
          examples::RenderScene(kSide, kSide, static_cast<uint32_t>(100 + i));
      auto bitmap = std::make_shared<TBitmap>(kSide, kSide, TPixelFormat::pf24bit);
      for (int y = 0; y < kSide; ++y) {
        std::copy_n(&bgr[static_cast<size_t>(y) * kSide * 3], kSide * 3, bitmap->ScanLine(y));
      }
      list.push_back(std::move(bitmap));
    }
    return list;
  }();
  return pictures;
}

TBannerPictureSource Source() {
  return [](int i) {
    return std::make_shared<const TSourcePicture>(
        std::shared_ptr<TGraphic>(Pictures()[static_cast<size_t>(i)]));
  };
}

TBannerSettings OneThread() {
  TBannerSettings settings;
  settings.Width = kSide;
  settings.Height = kSide;
  settings.Threads = 1;
  return settings;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BudgetSearch40At130(benchmark::State& state) {
  TBannerSettings settings = OneThread();
  const size_t full = ComposeBanner(kPictures, Source(), settings).Bytes.size();
  const auto budget = static_cast<int64_t>(full * 55 / 100);
  settings.MaxBytes = budget;
  double plain = 1e9, search = 1e9;
  TBannerBudgetResult result;
  for (auto _ : state) {
    state.PauseTiming();
    plain = std::min(plain, Seconds([&] { ComposeBanner(kPictures, Source(), settings); }));
    state.ResumeTiming();
    search = std::min(search, Seconds([&] {
                        result = ComposeBannerWithinBudget(kPictures, Source(), settings);
                      }));
    benchmark::DoNotOptimize(result.Bytes.data());
  }
  state.counters["full_bytes"] = static_cast<double>(full);
  state.counters["budget_bytes"] = static_cast<double>(budget);
  state.counters["result_bytes"] = static_cast<double>(result.Bytes.size());
  state.counters["colors"] = result.Settings.Colors;
  state.counters["attempts"] = result.Attempts;
  state.counters["best_search_s"] = search;
  state.counters["one_compose_s"] = plain;
  state.counters["vs_one_compose"] = search / plain;
}
BENCHMARK(BM_BudgetSearch40At130)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace zazav
