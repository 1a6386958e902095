// BMP file reading and writing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zazav {

class TBitmap;

// Decodes a BMP file image into bitmap (replacing its picture entirely; a failure leaves the
// bitmap unchanged). Reads OS/2 1.x core headers (3-byte colour-table entries), OS/2 2.x headers,
// info headers and their V2-V5 extensions; 1, 2, 4, 8, 16, 24 and 32 bits; uncompressed, RLE4,
// RLE8, OS/2 RLE24 and bit fields; bottom-up and top-down. Pixel formats: 1/4/8 bits keep their
// indices (2-bit pixels become 4-bit), 5-5-5 and 5-6-5 fields give pf15bit and pf16bit, 24 bits
// pf24bit, 32 bits pf32bit; other masks are scaled exactly (rounded to nearest) into pf24bit
// (16-bit files) or pf32bit. RLE pixels the data does not reach stay index 0, and RLE data that
// ends early gives what was decoded. Corrupt files fail with EInvalidGraphic and a short message;
// nothing larger than the bitmap size limit is ever allocated.
void DecodeBMP(std::span<const uint8_t> bytes, TBitmap& bitmap);

// Encodes the bitmap as an uncompressed BMP file with an info header: indexed formats keep their
// bit depth and colour table, 15/16-bit pictures are written as 16-bit, 24-bit as 24-bit and the
// rest as 32-bit.
std::vector<uint8_t> EncodeBMP(const TBitmap& bitmap);

}  // namespace zazav
