// Pictures and settings shared by the banner tests.
#pragma once

#include <memory>
#include <vector>

#include "banner/banner_composer.h"
#include "platform/bitmap.h"
#include "support/pictures.h"

namespace zazav {

// A 24-bit picture with smooth gradients, hard edges and a seed-dependent pattern: far more than
// 256 colours, so quantizing and dithering both matter.
inline std::shared_ptr<TBitmap> Picture(int width, int height, int seed) {
  return MakeBitmap(width, height, [&](int x, int y) {
    const bool band = ((x / (7 + seed)) + (y / 11)) % 3 == 0;
    return TRGB{static_cast<uint8_t>(band ? 250 - seed : (x * y + seed * 71) & 0xFF),
                static_cast<uint8_t>((y * 255) / height + seed * 13),
                static_cast<uint8_t>((x * 255) / width ^ (seed * 37))};
  });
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
