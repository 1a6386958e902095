// BMP file reading and writing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zazav {

class TBitmap;

// Decodes a BMP file image into bitmap (replacing its picture entirely). Reads OS/2 1.x core,
// info, V4 and V5 headers; 1/4/8/16/24/32 bits; uncompressed, RLE4, RLE8 and bit fields; bottom-up
// and top-down. Fails with EInvalidGraphic and a short message; never allocates more than the
// bitmap size limit.
void DecodeBMP(std::span<const uint8_t> bytes, TBitmap& bitmap);

// Encodes the bitmap as an uncompressed BMP file with an info header: indexed formats keep their
// bit depth and colour table, 15/16-bit pictures are written as 16-bit, 24-bit as 24-bit and the
// rest as 32-bit.
std::vector<uint8_t> EncodeBMP(const TBitmap& bitmap);

}  // namespace zazav
