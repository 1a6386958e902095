// Pictures made in memory for tests and benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/bitmap.h"

namespace zazav {

struct TRGB {
  uint8_t r, g, b;
};

// A 24-bit bitmap whose pixel (x, y) is pixel(x, y); pixel is called row by row, top row first,
// left to right, so a pixel function drawing from a random source gives the same picture each run.
std::unique_ptr<TBitmap> MakeBitmap(int width, int height,
                                    const std::function<TRGB(int x, int y)>& pixel);

// A 24-bit picture of gradients and bands, different for each seed: the small pictures the
// windows and their benchmark collect.
std::unique_ptr<TBitmap> BandedPicture(int width, int height, int seed);

}  // namespace zazav
