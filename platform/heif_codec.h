// HEIF pictures (HEIC photos with HEVC data, AVIF with AV1 data) decoded with libheif into
// 24-bit bitmaps.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/decoded_picture.h"

namespace zazav {

// Decodes the primary image of HEIF data into a new 24-bit bitmap, upright: the file's own
// transformations (clean aperture crop, rotation, mirroring) are applied, so a phone photo comes
// out as it was taken. Deeper colour is reduced to 8 bits; transparent and translucent pixels
// are laid over background. Declared sizes beyond the bitmap limits (CheckBitmapSize) are
// refused before decoding. Damaged, truncated or unsupported data fails with EInvalidGraphic
// ("HEIF error: ...", "HEIF image too large: ...").
std::unique_ptr<TBitmap> DecodeHEIF(std::span<const uint8_t> bytes, TColor background = clWhite);
// The same picture with its transparency kept, to be laid over a background later.
TDecodedPicture DecodeHEIFPicture(std::span<const uint8_t> bytes);

}  // namespace zazav
