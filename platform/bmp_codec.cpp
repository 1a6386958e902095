#include "platform/bmp_codec.h"

#include <cstring>

#include "platform/bitmap.h"
#include "platform/byte_reader.h"
#include "platform/exceptions.h"

namespace zazav {

// Minimal reader: BITMAPINFOHEADER, uncompressed 1/4/8/24/32 bits, either row order.
void DecodeBMP(std::span<const uint8_t> bytes, TBitmap& bitmap) {
  TByteReader<EInvalidGraphic> r(bytes, "BMP file is truncated");
  if (r.U16() != 0x4D42) throw EInvalidGraphic("Not a BMP file");
  r.Skip(8);
  const uint32_t pixelOffset = r.U32();
  const uint32_t headerSize = r.U32();
  if (headerSize < 40) throw EInvalidGraphic("Unsupported BMP header");
  const int32_t width = r.I32();
  const int32_t rawHeight = r.I32();
  r.Skip(2);
  const uint16_t bits = r.U16();
  const uint32_t compression = r.U32();
  r.Skip(12);
  const uint32_t colorsUsed = r.U32();
  if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) {
    throw EInvalidGraphic("Unsupported BMP compression");
  }
  uint32_t redMask = 0x7C00, greenMask = 0x03E0;
  if (compression == 3) {
    r.Seek(54);
    redMask = r.U32();
    greenMask = r.U32();
  }
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) throw EInvalidGraphic("Invalid BMP size");
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;
  CheckBitmapSize(width, height);
  TPixelFormat format;
  switch (bits) {
    case 1: format = TPixelFormat::pf1bit; break;
    case 4: format = TPixelFormat::pf4bit; break;
    case 8: format = TPixelFormat::pf8bit; break;
    case 16: format = (redMask == 0xF800 && greenMask == 0x07E0) ? TPixelFormat::pf16bit
                                                                    : TPixelFormat::pf15bit;
             break;
    case 24: format = TPixelFormat::pf24bit; break;
    case 32: format = TPixelFormat::pf32bit; break;
    default: throw EInvalidGraphic("Unsupported BMP bit count");
  }
  HPALETTE palette;
  if (bits <= 8) {
    uint32_t count = colorsUsed == 0 ? (1u << bits) : colorsUsed;
    if (count > (1u << bits)) count = 1u << bits;
    r.Seek(14 + headerSize);
    std::vector<TPaletteEntry> entries(count);
    for (auto& e : entries) {
      e.peBlue = r.U8();
      e.peGreen = r.U8();
      e.peRed = r.U8();
      r.U8();
    }
    palette = CreatePaletteFromEntries(entries);
  }
  const int rowBytes = TBitmap::RowBytesFor(width, format);
  r.Seek(pixelOffset);
  if (!r.Has(static_cast<size_t>(rowBytes) * static_cast<size_t>(height))) {
    throw EInvalidGraphic("BMP file is truncated");
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(rowBytes) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    const auto row = r.Take(static_cast<size_t>(rowBytes));
    const int32_t dest = topDown ? y : height - 1 - y;
    std::memcpy(pixels.data() + static_cast<size_t>(dest) * rowBytes, row.data(), row.size());
  }
  bitmap.SetPicture(width, height, format, palette, std::move(pixels));
}

std::vector<uint8_t> EncodeBMP(const TBitmap& bitmap) {
  const TPixelFormat in = bitmap.PixelFormat();
  TPixelFormat out = in;
  if (in == TPixelFormat::pf15bit || in == TPixelFormat::pf16bit) out = TPixelFormat::pf16bit;
  if (in == TPixelFormat::pfDevice || in == TPixelFormat::pfCustom) out = TPixelFormat::pf32bit;
  const int bits = StorageBitsPerPixel(out);
  const bool bitFields = in == TPixelFormat::pf16bit;
  const std::vector<TRGBQuad> table = bitmap.ColorTable();
  const uint32_t tableBytes = static_cast<uint32_t>(table.size() * 4) + (bitFields ? 12 : 0);
  const int rowBytes = TBitmap::RowBytesFor(bitmap.Width(), out);
  const uint32_t imageBytes = static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(bitmap.Height());
  const uint32_t offset = 14 + 40 + tableBytes;
  std::vector<uint8_t> file(offset + imageBytes, 0);
  uint8_t* p = file.data();
  PutU16(p, 0x4D42);
  PutU32(p + 2, offset + imageBytes);
  PutU32(p + 10, offset);
  PutU32(p + 14, 40);
  PutU32(p + 18, static_cast<uint32_t>(bitmap.Width()));
  PutU32(p + 22, static_cast<uint32_t>(bitmap.Height()));
  PutU16(p + 26, 1);
  PutU16(p + 28, static_cast<uint16_t>(bits));
  PutU32(p + 30, bitFields ? 3 : 0);
  PutU32(p + 34, imageBytes);
  PutU32(p + 38, 2835);
  PutU32(p + 42, 2835);
  PutU32(p + 46, static_cast<uint32_t>(table.size()));
  uint8_t* t = p + 54;
  if (bitFields) {
    PutU32(t, 0xF800);
    PutU32(t + 4, 0x07E0);
    PutU32(t + 8, 0x001F);
    t += 12;
  }
  for (const TRGBQuad& q : table) {
    t[0] = q.rgbBlue, t[1] = q.rgbGreen, t[2] = q.rgbRed, t[3] = 0;
    t += 4;
  }
  const int copyBytes = std::min(rowBytes, bitmap.RowBytes());
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::memcpy(p + offset + static_cast<size_t>(bitmap.Height() - 1 - y) * rowBytes,
                bitmap.ScanLine(y), static_cast<size_t>(copyBytes));
  }
  return file;
}

}  // namespace zazav
