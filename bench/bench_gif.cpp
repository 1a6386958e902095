// Image data speed against giflib on the same pixels in the same run: decoding (ours vs
// DGifSlurp) and encoding (ours vs EGifPutLine), on photo-like dithered frames of 999 x 999 and
// on 130 x 130 banners, of 256 colours and (encoding) of 8, as a banner kept small gets. Prints our
// speed as a multiple of giflib's, and the output size ratio.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gif/codec/image_data.h"
#include "platform/stream.h"
#include "support/giflib_io.h"

namespace {

using zazav::TGIFEncoding;
using zazav::TMemoryStream;

// Smooth colour fields (gradients, waves, soft blobs) reduced onto a 256-colour 8-8-4 cube (or an
// 8-colour 2-2-2 one) with Floyd-Steinberg error diffusion: the dithered noise of a reduced photo.
std::vector<uint8_t> PhotoLikeFrame(int w, int h, int colors) {
  std::vector<float> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
      float* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      const float blob = std::exp(-((u - 0.6f) * (u - 0.6f) + (v - 0.4f) * (v - 0.4f)) * 12.0f);
      p[0] = 255.0f * (0.2f + 0.6f * u) + 60.0f * blob;
      p[1] = 255.0f * (0.5f + 0.3f * std::sin(9.0f * u + 4.0f * v)) * (1.0f - 0.3f * blob);
      p[2] = 255.0f * (0.3f + 0.5f * v) + 40.0f * std::sin(23.0f * u * v);
    }
  }
  const int levels[3] = {colors == 8 ? 2 : 8, colors == 8 ? 2 : 8, colors == 8 ? 2 : 4};
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      int index = 0;
      for (int c = 0; c < 3; ++c) {
        const float step = 255.0f / (levels[c] - 1);
        const float value = std::fmin(255.0f, std::fmax(0.0f, p[c]));
        const int q = static_cast<int>(std::lround(value / step));
        const float error = p[c] - q * step;
        index = index * levels[c] + q;
        auto spread = [&](int dx, int dy, float weight) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || nx >= w || ny >= h) return;
          rgb[(static_cast<size_t>(ny) * w + nx) * 3 + c] += error * weight;
        };
        spread(1, 0, 7.0f / 16);
        spread(-1, 1, 3.0f / 16);
        spread(0, 1, 5.0f / 16);
        spread(1, 1, 1.0f / 16);
      }
      pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(index);
    }
  }
  return pixels;
}

const std::vector<uint8_t>& Frame(int size, int colors = 256) {
  static std::map<std::pair<int, int>, std::vector<uint8_t>> frames;
  const std::pair key{size, colors};
  auto it = frames.find(key);
  if (it == frames.end()) it = frames.emplace(key, PhotoLikeFrame(size, size, colors)).first;
  return it->second;
}

// Bits per pixel of a palette of 8 or 256 colours.
int PixelBits(int colors) {
  return colors == 8 ? 3 : 8;
}

// Bytes of the image data in a one-frame GIF with a global table of 2^bits entries and no
// extensions.
size_t FrameOverhead(int bits) {
  return 13 + 3 * (size_t{1} << bits) + 10 + 1;
}

std::vector<uint8_t> OurBlock(const std::vector<uint8_t>& pixels, int size) {
  TMemoryStream out;
  zazav::WriteImageDataBlock(out, TGIFEncoding::enLZW, 8, size, size, false, pixels.data(), 256);
  return out.TakeBytes();
}

void EncodeOurs(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0)), colors = static_cast<int>(state.range(1));
  const auto& pixels = Frame(size, colors);
  size_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream out;
    zazav::WriteImageDataBlock(out, TGIFEncoding::enLZW, PixelBits(colors), size, size, false,
                               pixels.data(), colors);
    bytes = static_cast<size_t>(out.Size());
    benchmark::DoNotOptimize(out.Memory());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
  state.counters["bytes"] = static_cast<double>(bytes);
}

void EncodeGiflib(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0)), colors = static_cast<int>(state.range(1));
  const auto& pixels = Frame(size, colors);
  size_t bytes = 0;
  for (auto _ : state) {
    const auto file = zazav::GiflibEncode(pixels, PixelBits(colors), size, size, false);
    bytes = file.size() - FrameOverhead(PixelBits(colors));
    benchmark::DoNotOptimize(file.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
  state.counters["bytes"] = static_cast<double>(bytes);
}

void DecodeOurs(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const auto& pixels = Frame(size);
  TMemoryStream in(OurBlock(pixels, size));
  std::vector<uint8_t> decoded(pixels.size());
  for (auto _ : state) {
    in.SetPosition(0);
    zazav::ReadImageDataBlock(in, decoded.data(), size, size, false, nullptr);
    benchmark::DoNotOptimize(decoded.data());
  }
  if (decoded != pixels) state.SkipWithError("decoded pixels differ");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}

void DecodeGiflib(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const auto& pixels = Frame(size);
  const auto file = zazav::GiflibEncode(pixels, 8, size, size, false);
  bool same = true;
  for (auto _ : state) {
    zazav::TGiflibMemoryInput input{&file};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, zazav::GiflibReadFromMemory, &error);
    DGifSlurp(gif);
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    same = std::memcmp(gif->SavedImages[0].RasterBits, pixels.data(), pixels.size()) == 0;
    DGifCloseFile(gif, &error);
  }
  if (!same) state.SkipWithError("giflib pixels differ");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}

// Arguments: frame size, colours.
BENCHMARK(EncodeOurs)
    ->Args({999, 256})
    ->Args({130, 256})
    ->Args({999, 8})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeGiflib)
    ->Args({999, 256})
    ->Args({130, 256})
    ->Args({999, 8})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeOurs)->Arg(999)->Arg(130)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeGiflib)->Arg(999)->Arg(130)->Unit(benchmark::kMillisecond);

// Keeps each run's pixel rate and output size for the ratios printed at the end.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Single runs, or their median when only aggregates are reported.
      if (run.error_occurred ||
          (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")) {
        continue;
      }
      const auto rate = run.counters.find("items_per_second");
      // The best of what is reported: on a shared machine slower runs only add noise.
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      if (rate != run.counters.end())
        rates[name] = std::max(rates[name], static_cast<double>(rate->second));
      const auto bytes = run.counters.find("bytes");
      if (bytes != run.counters.end()) sizes[name] = bytes->second;
    }
  }
  std::map<std::string, double> rates, sizes;
};

}  // namespace

int main(int argc, char** argv) {
  // Repeated, interleaved runs unless the command line says otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=7";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string minTime = "--benchmark_min_time=0.2";
  bool hasRepetitions = false;
  for (int i = 1; i < argc; ++i) {
    hasRepetitions |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  }
  if (!hasRepetitions) {
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data(), minTime.data()});
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [](const std::map<std::string, double>& m, const std::string& a,
                  const std::string& b) {
    const auto x = m.find(a), y = m.find(b);
    return x == m.end() || y == m.end() || y->second == 0 ? 0.0 : x->second / y->second;
  };
  for (const char* size : {"999", "130"}) {
    const std::string s = size;
    std::printf("%sx%s decode: %.2fx giflib DGifSlurp (goal 2x)\n", size, size,
                ratio(reporter.rates, "DecodeOurs/" + s, "DecodeGiflib/" + s));
  }
  for (const auto& [size, colors] : {std::pair{"999", "256"}, {"130", "256"}, {"999", "8"}}) {
    const std::string s = std::string(size) + "/" + colors;
    std::printf(
        "%sx%s %s colours encode: %.2fx giflib EGifPutLine (goal 1.5x), size %.4f of giflib's\n",
        size, size, colors, ratio(reporter.rates, "EncodeOurs/" + s, "EncodeGiflib/" + s),
        ratio(reporter.sizes, "EncodeOurs/" + s, "EncodeGiflib/" + s));
  }
  benchmark::Shutdown();
  return 0;
}
