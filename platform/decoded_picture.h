// Helpers shared by the PNG, WebP and HEIF decoders: reading the encoded bytes of a stream or a
// file, and turning decoded RGBA rows into the rows of a 24-bit bitmap with the transparent
// parts laid over a background colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/stream.h"

namespace zazav {

// The rest of the stream as the encoded data of a picture; fails with EInvalidGraphic
// ("<format> error: Empty input file", "<format> file too large") when there is none or more than
// 1 GiB.
std::vector<uint8_t> ReadEncodedPicture(TStream& stream, const char* format);
// ReadEncodedPicture of a whole file; a file that cannot be opened fails with the stream's
// exception.
std::vector<uint8_t> ReadEncodedPictureFile(const std::string& fileName, const char* format);

// The colour of an RGBA pixel laid over background (straight alpha), rounded to the nearest.
inline uint8_t BlendChannel(unsigned value, unsigned alpha, unsigned background) {
  return static_cast<uint8_t>((value * alpha + background * (255 - alpha) + 127) / 255);
}

// Writes count pixels of RGBA (rgba, step rgbaStep pixels apart) over background into 24-bit
// BGR pixels (bgr, step bgrStep pixels apart). With premultiplied alpha the colour values
// already carry their alpha.
void BlendRGBAOver(const uint8_t* rgba, int rgbaStep, uint8_t* bgr, int bgrStep, int count,
                   TColor background, bool premultiplied = false);

}  // namespace zazav
