// Fuzzes the BMP reader: any input either decodes or fails with EInvalidGraphic. A decoded
// picture must survive writing and reading back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/bmp_codec.h"
#include "platform/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zazav;
  TBitmap bitmap;
  try {
    bitmap.LoadFromBytes({data, size});
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  if (bitmap.Empty()) std::abort();
  // Round trip through the writer, for pictures small enough to keep the fuzzer fast.
  if (static_cast<int64_t>(bitmap.Width()) * bitmap.Height() > 1'000'000) return 0;
  TBitmap back;
  back.LoadFromBytes(EncodeBMP(bitmap));
  if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height()) std::abort();
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (back.PixelColor(x, y) != bitmap.PixelColor(x, y)) std::abort();
    }
  }
  return 0;
}
