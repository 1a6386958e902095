// Fuzzes the WebP decoder: any input either decodes to a 24-bit bitmap of a positive size within
// the bitmap limits or fails with EInvalidGraphic.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/webp_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zazav;
  std::unique_ptr<TBitmap> bitmap;
  try {
    bitmap = DecodeWebP(std::span<const uint8_t>(data, size), RGBColor(10, 20, 30));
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
