// The check shared by the fuzzers of the picture decoders that return a bitmap: any input either
// decodes to a 24-bit bitmap of a positive size within the bitmap limits or fails with
// EInvalidGraphic. Anything else aborts, which the fuzzer reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "platform/bitmap.h"
#include "platform/exceptions.h"

namespace zazav {

template <class Decoder>
int CheckPictureDecoder(Decoder decode, const uint8_t* data, size_t size) {
  std::unique_ptr<TBitmap> bitmap;
  try {
    bitmap = decode(std::span<const uint8_t>(data, size), RGBColor(10, 20, 30));
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0 ||
      bitmap->PixelFormat() != TPixelFormat::pf24bit ||
      int64_t{bitmap->Width()} * bitmap->Height() > kMaxBitmapPixels) {
    std::abort();
  }
  return 0;
}

}  // namespace zazav
