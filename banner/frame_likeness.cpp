#include "banner/frame_likeness.h"

#include <array>

namespace zazav {

std::vector<uint8_t> FrameLuma(const TBitmap& bitmap) {
  const int width = bitmap.Width(), height = bitmap.Height();
  std::vector<uint8_t> luma(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t* p = bitmap.ScanLine(y);
    uint8_t* out = luma.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x, p += 3) {
      out[x] = static_cast<uint8_t>((77 * p[2] + 150 * p[1] + 29 * p[0]) >> 8);
    }
  }
  return luma;
}

double FrameSimilarity(const std::vector<uint8_t>& luma, const TIndexedFrame& frame) {
  const int width = frame.Width, height = frame.Height;
  if (width < 8 || height < 8 || luma.size() != static_cast<size_t>(width) * height ||
      frame.Pixels.size() != luma.size()) {
    return 0;
  }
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
  constexpr double c1 = 6.5025, c2 = 58.5225;  // (0.01 × 255)², (0.03 × 255)²
  double total = 0;
  int windows = 0;
  for (int top = 0; top + 8 <= height; top += 4) {
    for (int left = 0; left + 8 <= width; left += 4) {
      int64_t sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
      for (int y = top; y < top + 8; ++y) {
        const uint8_t* a = luma.data() + static_cast<size_t>(y) * width + left;
        const uint8_t* b = shown.data() + static_cast<size_t>(y) * width + left;
        for (int x = 0; x < 8; ++x) {
          sa += a[x];
          sb += b[x];
          saa += a[x] * a[x];
          sbb += b[x] * b[x];
          sab += a[x] * b[x];
        }
      }
      const double ma = sa / 64.0, mb = sb / 64.0;
      const double va = saa / 64.0 - ma * ma, vb = sbb / 64.0 - mb * mb;
      const double cov = sab / 64.0 - ma * mb;
      total += (2 * ma * mb + c1) * (2 * cov + c2) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
      ++windows;
    }
  }
  return total / windows;
}

}  // namespace zazav
