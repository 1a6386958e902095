// WebP pictures decoded with libwebp into 24-bit bitmaps.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/decoded_picture.h"

namespace zazav {

// Decodes WebP data (lossy or lossless, with or without alpha) into a new 24-bit bitmap; of an
// animated WebP the first frame, drawn on the animation's canvas. Transparent and translucent
// pixels are laid over background. Declared sizes beyond the bitmap limits (CheckBitmapSize) are
// refused before the pixels are allocated. Damaged, truncated or unsupported data fails with
// EInvalidGraphic ("WebP error: ...", "WebP image too large: ...").
std::unique_ptr<TBitmap> DecodeWebP(std::span<const uint8_t> bytes, TColor background = clWhite);
// The same picture with its transparency kept, to be laid over a background later.
TDecodedPicture DecodeWebPPicture(std::span<const uint8_t> bytes);

}  // namespace zazav
