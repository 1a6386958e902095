/*
 * Draws 24-bit bitmaps pixel by pixel from a function; BandedPicture passes one that mixes bands
 * and gradients shifted by a seed.
 */
#include "support/pictures.h"

namespace zazav {

std::unique_ptr<TBitmap> MakeBitmap(int width, int height,
                                    const std::function<TRGB(int x, int y)>& pixel) {
  auto bitmap = std::make_unique<TBitmap>(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const TRGB c = pixel(x, y);
      // Each pixel's bytes go blue, green, red.
      row[3 * x] = c.b, row[3 * x + 1] = c.g, row[3 * x + 2] = c.r;
    }
  }
  return bitmap;
}

std::unique_ptr<TBitmap> BandedPicture(int width, int height, int seed) {
  return MakeBitmap(width, height, [&](int x, int y) {
    // Red is 240 in every third diagonal band and x·y + seed wrapped to a byte elsewhere; green
    // grows down the rows, blue across the columns XOR the seed.
    return TRGB{static_cast<uint8_t>((x / 7 + y / 11 + seed) % 3 == 0 ? 240 : x * y + seed),
                static_cast<uint8_t>((y * 255) / height + seed * 13),
                static_cast<uint8_t>((x * 255) / width ^ (seed * 37))};
  });
}

}  // namespace zazav
