// Fuzzes the JPEG graphic: any input either decodes or fails with EInvalidGraphic; a decoded
// picture is copied to a bitmap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/jpeg.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zazav;
  TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  TJPEGImage jpeg;
  try {
    jpeg.LoadFromStream(stream);
  } catch (const EInvalidGraphic&) {
    if (!jpeg.Empty()) std::abort();
    return 0;
  }
  TBitmap bitmap;
  jpeg.AssignTo(&bitmap);
  if (bitmap.Width() != jpeg.Width() || bitmap.Height() != jpeg.Height() ||
      bitmap.PixelFormat() != TPixelFormat::pf24bit) {
    std::abort();
  }
  return 0;
}
