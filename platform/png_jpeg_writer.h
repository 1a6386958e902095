// Still pictures written as PNG (with libspng) or JPEG (with libjpeg) files.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace zazav {

// The JPEG quality the writer uses unless told otherwise.
inline constexpr int kDefaultJPEGQuality = 90;

// A 24-bit bitmap (pf24bit) as a PNG file: 8-bit RGB, not interlaced, so that a reader gives back
// every pixel as it was. Another pixel format fails with EInvalidGraphicOperation; an encoder
// failure with EInvalidGraphic ("PNG error: ...").
std::vector<uint8_t> EncodePNG(const TBitmap& bitmap);

// A 24-bit bitmap (pf24bit) as a baseline JFIF file of the given quality (1 to 100), colours
// sampled 4:2:0. Fails as EncodePNG does ("JPEG error: ...").
std::vector<uint8_t> EncodeJPEG(const TBitmap& bitmap, int quality = kDefaultJPEGQuality);

}  // namespace zazav
