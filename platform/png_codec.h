// PNG pictures decoded with libspng into 24-bit bitmaps.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/decoded_picture.h"

namespace zazav {

// Decodes PNG data of any colour type and bit depth (1–16 bits; grey, RGB, palette, with alpha
// or a tRNS chunk; interlaced or not) into a new 24-bit bitmap. 16-bit samples keep their high
// byte. Transparent and translucent pixels are laid over background. Declared sizes beyond the
// bitmap limits (CheckBitmapSize) are refused before anything large is allocated; the image is
// decoded a row at a time, so nothing but the bitmap grows with it. Damaged, truncated or
// unsupported data fails with EInvalidGraphic ("PNG error: ...", "PNG image too large: ...").
std::unique_ptr<TBitmap> DecodePNG(std::span<const uint8_t> bytes, TColor background = clWhite);
// The same picture with its transparency kept, to be laid over a background later.
TDecodedPicture DecodePNGPicture(std::span<const uint8_t> bytes);

}  // namespace zazav
