/*
 * Scores how close a reduced, indexed frame looks to the drawn frame it came from. FrameReference
 * computes, once per drawn frame, its luma and the CIELAB colour of each whole 2 x 2 block.
 * FrameLikeness combines an SSIM over luma windows with the mean CIE76 difference of those block
 * colours. BannerLikeness folds the per-frame scores into a mean and a worst. An indexed frame's
 * luma and block colours are computed from its colour table entries, looked up by index.
 */
#include "banner/frame_likeness.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "colorreduce/cielab.h"

namespace zazav {

std::vector<uint8_t> FrameLuma(const TBitmap& bitmap) {
  const int width = bitmap.Width(), height = bitmap.Height();
  std::vector<uint8_t> luma(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = bitmap.ScanLine(y);
    uint8_t* out = luma.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x, p += 3) {
      // The weights sum to 256, so white gives 255. Scanline bytes run blue, green, red, which is
      // why p[2] is the red one.
      out[x] = static_cast<uint8_t>((77 * p[2] + 150 * p[1] + 29 * p[0]) >> 8);
    }
  }
  return luma;
}

double FrameSimilarity(const std::vector<uint8_t>& luma, const TIndexedFrame& frame) {
  const int width = frame.Width, height = frame.Height;
  // Under 8 pixels a side, no window fits, and the mean below would divide by zero windows.
  if (width < 8 || height < 8 || luma.size() != static_cast<size_t>(width) * height ||
      frame.Pixels.size() != luma.size()) {
    return 0;
  }
  // Each palette entry's luma is computed once. Indices past the colour table read 0, from the
  // zeroed array.
  std::array<uint8_t, 256> levels{};
  for (size_t i = 0; i < frame.Colors.size() && i < levels.size(); ++i) {
    const TPaletteEntry& e = frame.Colors[i];
    levels[i] = static_cast<uint8_t>((77 * e.peRed + 150 * e.peGreen + 29 * e.peBlue) >> 8);
  }
  std::vector<uint8_t> shown(luma.size());
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = frame.Pixels.data() + static_cast<size_t>(y) * width;
    uint8_t* out = shown.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) out[x] = levels[row[x]];
  }
  constexpr int kW = 8, kStep = 4;  // 8 x 8 windows every 4 pixels
  constexpr double n = kW * kW;
  constexpr double c1 = 6.5025, c2 = 58.5225;  // (0.01 × 255)², (0.03 × 255)²
  double total = 0;
  int windows = 0;
  for (int top = 0; top + kW <= height; top += kStep) {
    for (int left = 0; left + kW <= width; left += kStep) {
      int64_t sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
      for (int y = top; y < top + kW; ++y) {
        const uint8_t* a = luma.data() + static_cast<size_t>(y) * width + left;
        const uint8_t* b = shown.data() + static_cast<size_t>(y) * width + left;
        for (int x = 0; x < kW; ++x) {
          sa += a[x];
          sb += b[x];
          saa += a[x] * a[x];
          sbb += b[x] * b[x];
          sab += a[x] * b[x];
        }
      }
      // Computes per-window SSIM from the sums: means, variances and covariance over the 64
      // pixels. c1 and c2 keep the ratio defined for flat windows. For example, two identical flat
      // windows give (2m² + c1)·c2 / ((2m² + c1)·c2) = 1.
      const double ma = sa / n, mb = sb / n;
      const double va = saa / n - ma * ma, vb = sbb / n - mb * mb;
      const double cov = sab / n - ma * mb;
      total += (2 * ma * mb + c1) * (2 * cov + c2) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
      ++windows;
    }
  }
  return total / windows;
}

namespace {

// The tables below cover every sum of kBlock² levels, 0 to 1020, so there are 1021 entries.
constexpr int kBlock = 2;
constexpr int kBlockSums = kBlock * kBlock * 255 + 1;

// Linear light of the mean sRGB level of a block, by the sum of its levels.
const std::array<float, kBlockSums>& LinearOfBlockSum() {
  // Built once, on first use, by a function-local static, whose initialisation C++ makes
  // thread-safe.
  static const std::array<float, kBlockSums> table = [] {
    std::array<float, kBlockSums> t{};
    for (int sum = 0; sum < kBlockSums; ++sum) {
      t[static_cast<size_t>(sum)] =
          static_cast<float>(SrgbToLinear(sum / static_cast<double>(kBlock * kBlock)));
    }
    return t;
  }();
  return table;
}

// CIELAB of a block by the sums of its red, green and blue levels.
void BlockLab(int red, int green, int blue, float* lab) {
  const auto& linear = LinearOfBlockSum();
  double out[3];
  LinearToLab(linear[static_cast<size_t>(red)], linear[static_cast<size_t>(green)],
              linear[static_cast<size_t>(blue)], out);
  for (int k = 0; k < 3; ++k) lab[k] = static_cast<float>(out[k]);
}

// Calls block(red, green, blue) with the sums of every whole block, row by row;
// colour(x, y, rgb) gives a pixel's levels.
template <typename TColour, typename TBlock>
void ForEachBlock(int width, int height, TColour colour, TBlock block) {
  // Only whole blocks are visited, so an odd last row or column is skipped. For example, a 5 x 3
  // frame gives 2 blocks, from its top 2 rows and first 4 columns.
  std::vector<int> sums(static_cast<size_t>(width / kBlock) * 3);
  for (int top = 0; top + kBlock <= height; top += kBlock) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int y = top; y < top + kBlock; ++y) {
      for (int x = 0; x < width / kBlock * kBlock; ++x) {
        uint8_t rgb[3];
        colour(x, y, rgb);
        int* sum = &sums[static_cast<size_t>(x / kBlock) * 3];
        sum[0] += rgb[0];
        sum[1] += rgb[1];
        sum[2] += rgb[2];
      }
    }
    for (int bx = 0; bx < width / kBlock; ++bx) {
      const int* sum = &sums[static_cast<size_t>(bx) * 3];
      block(sum[0], sum[1], sum[2]);
    }
  }
}

}  // namespace

TFrameReference FrameReference(const TBitmap& drawn) {
  TFrameReference reference;
  reference.Width = drawn.Width();
  reference.Height = drawn.Height();
  reference.Luma = FrameLuma(drawn);
  ForEachBlock(
      reference.Width, reference.Height,
      [&](int x, int y, uint8_t* rgb) {
        const uint8_t* p = drawn.ScanLine(y) + static_cast<size_t>(x) * 3;
        // Turns the scanline's blue-first bytes round into red, green, blue for BlockLab.
        rgb[0] = p[2];
        rgb[1] = p[1];
        rgb[2] = p[0];
      },
      [&](int red, int green, int blue) {
        float lab[3];
        BlockLab(red, green, blue, lab);
        reference.BlockColours.insert(reference.BlockColours.end(), lab, lab + 3);
      });
  return reference;
}

double FrameColourError(const TFrameReference& reference, const TIndexedFrame& frame) {
  // No whole block exists under 2 pixels a side, so BlockColours is empty and the result is 0.
  if (frame.Width != reference.Width || frame.Height != reference.Height ||
      frame.Pixels.size() != static_cast<size_t>(frame.Width) * frame.Height ||
      reference.BlockColours.empty()) {
    return 0;
  }
  // The colours are copied into a full 256-entry table so that any byte index reads an entry,
  // black beyond the frame's colours.
  std::array<TPaletteEntry, 256> colors{};
  std::copy_n(frame.Colors.begin(), std::min<size_t>(frame.Colors.size(), colors.size()),
              colors.begin());
  double total = 0;
  size_t at = 0;
  const size_t width = static_cast<size_t>(frame.Width);
  ForEachBlock(
      frame.Width, frame.Height,
      [&](int x, int y, uint8_t* rgb) {
        const TPaletteEntry& e = colors[frame.Pixels[static_cast<size_t>(y) * width + x]];
        rgb[0] = e.peRed;
        rgb[1] = e.peGreen;
        rgb[2] = e.peBlue;
      },
      [&](int red, int green, int blue) {
        float lab[3];
        BlockLab(red, green, blue, lab);
        // Blocks arrive in the same order in which FrameReference stored them, so at steps through
        // BlockColours three floats per block.
        const float* want = &reference.BlockColours[at];
        at += 3;
        const float dl = lab[0] - want[0], da = lab[1] - want[1], db = lab[2] - want[2];
        total += std::sqrt(dl * dl + da * da + db * db);
      });
  return total / static_cast<double>(reference.BlockColours.size() / 3);
}

double FrameLikeness(const TFrameReference& reference, const TIndexedFrame& frame) {
  // For example, a similarity of 0.9 with a colour error of 20 gives 0.9 / 2 = 0.45.
  return FrameSimilarity(reference.Luma, frame) /
         (1 + FrameColourError(reference, frame) / kLikenessColourScale);
}

TBannerLikeness BannerLikeness(std::span<const double> frames) {
  // An empty span gives a mean and a worst of 0.
  if (frames.empty()) return {};
  double total = 0;
  for (const double f : frames) total += f;
  return {total / static_cast<double>(frames.size()),
          *std::min_element(frames.begin(), frames.end())};
}

}  // namespace zazav
