// Pictures and settings shared by the banner tests.
#pragma once

#include <memory>
#include <vector>

#include "banner/banner_composer.h"
#include "platform/bitmap.h"

namespace zazav {

// A 24-bit picture with smooth gradients, hard edges and a seed-dependent pattern: far more than
// 256 colours, so quantizing and dithering both matter.
inline std::shared_ptr<TBitmap> Picture(int width, int height, int seed) {
  auto bitmap = std::make_shared<TBitmap>(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const bool band = ((x / (7 + seed)) + (y / 11)) % 3 == 0;
      row[3 * x] = static_cast<uint8_t>((x * 255) / width ^ (seed * 37));
      row[3 * x + 1] = static_cast<uint8_t>((y * 255) / height + seed * 13);
      row[3 * x + 2] = static_cast<uint8_t>(band ? 250 - seed : (x * y + seed * 71) & 0xFF);
    }
  }
  return bitmap;
}

inline TBannerPictureSource SourceOf(const std::vector<std::shared_ptr<TBitmap>>& pictures) {
  return [pictures](int i) { return pictures[static_cast<size_t>(i)]; };
}

inline TBannerSettings Settings(int width, int height, int delay, int threads) {
  TBannerSettings s;
  s.Width = width;
  s.Height = height;
  s.DelayTenths = delay;
  s.Threads = threads;
  return s;
}

}  // namespace zazav
