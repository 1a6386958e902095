/*
 * Decodes BMP files into TBitmap pictures and encodes bitmaps back into BMP files. DecodeBMP works
 * in a fixed order. ReadHeaders checks the file and info headers, ReadMasks settles the bit-field
 * masks and may move tableStart past masks stored after the header, and ReadColorTable builds the
 * palette and finds where the pixel data begins. One of three paths then fills the pixel buffer: a
 * direct copy of rows the bitmap holds as stored, DecodeRLE for run-length data, or
 * ReadUncompressedRows for rows that must be widened or rescaled. Every decoding error goes
 * through Fail as EInvalidGraphic, and the finished top-down buffer is handed over with
 * SetPicture.
 */
#include "platform/bmp_codec.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/bitmap.h"
#include "platform/byte_reader.h"
#include "platform/exceptions.h"

namespace zazav {

namespace {

// Compression codes of the info header family. OS/2 2.x headers use 3 for Huffman 1D and 4 for
// RLE24 instead.
constexpr uint32_t kBiRGB = 0;
constexpr uint32_t kBiRLE8 = 1;
constexpr uint32_t kBiRLE4 = 2;
constexpr uint32_t kBiBitFields = 3;
constexpr uint32_t kBiJPEG = 4;
constexpr uint32_t kBiPNG = 5;
constexpr uint32_t kBiAlphaBitFields = 6;

// Largest plausible values of a few header fields; larger ones mark a corrupt header.
constexpr uint32_t kMaxFileSize = uint32_t{1} << 30;
constexpr int64_t kMaxPixelsPerMetre = 1'000'000;  // about 25400 dpi

// How pixel data follows the headers: raw rows, one of the three run-length codings, or raw rows
// read through bit-field masks (both kBiBitFields and kBiAlphaBitFields).
enum class Coding { kRaw, kRLE4, kRLE8, kRLE24, kBitFields };

// Single exit for every decoding error, so callers see one exception type; being noreturn lets
// CodingOf's switch end on Fail calls without a return.
[[noreturn]] void Fail(const std::string& message) {
  throw EInvalidGraphic(message);
}

// Little-endian reads at an offset with no length check of their own, so callers pass offsets that
// lie inside the span.
uint32_t Get32(std::span<const uint8_t> p, size_t at) {
  return static_cast<uint32_t>(p[at]) | (static_cast<uint32_t>(p[at + 1]) << 8) |
         (static_cast<uint32_t>(p[at + 2]) << 16) | (static_cast<uint32_t>(p[at + 3]) << 24);
}
uint16_t Get16(std::span<const uint8_t> p, size_t at) {
  return static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
}

// One colour channel of a bit-field pixel, scaled exactly to 0..255 (rounded to nearest).
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 1;

  // shift is the position of the mask's lowest set bit and max is the mask shifted down by it,
  // e.g. 0x03E0 gives shift 5 and max 31.
  explicit Channel(uint32_t m) : mask(m) {
    shift = std::countr_zero(m);
    max = (uint64_t{m} >> shift);
  }
  // True when the set bits form one run, because max is then 2^k − 1 and max & (max + 1) is 0;
  // 0x0500 gives max 5 and 5 & 6 = 4, so it fails, and a zero mask fails too.
  bool Contiguous() const { return mask != 0 && (max & (max + 1)) == 0; }
  // Rounds v × 255 / max to nearest: with max 31, v = 16 gives (8160 + 31) / 62 = 132 and v = 31
  // gives 255.
  uint8_t Scale(uint32_t pixel) const {
    const uint64_t v = (pixel & mask) >> shift;
    return static_cast<uint8_t>((v * 510 + max) / (2 * max));
  }
};

// Info-header fields widened to common types for the OS/2 1.x header and the longer headers; the
// masks are filled only when the header itself carries them.
struct Header {
  bool core = false;  // OS/2 1.x: 16-bit sizes, 3-byte colour-table entries
  bool os2 = false;   // OS/2 2.x
  uint32_t size = 0;
  int64_t width = 0;
  int64_t height = 0;  // as stored: negative for top-down
  uint16_t planes = 1;
  uint16_t bits = 0;
  uint32_t compression = kBiRGB;
  uint32_t imageSize = 0;
  int64_t xPerMetre = 0;
  int64_t yPerMetre = 0;
  uint32_t colorsUsed = 0;
  uint32_t masks[3] = {0, 0, 0};
  bool masksInHeader = false;
};

// The size field at offset 14 picks the header kind. Size 12 is the OS/2 1.x header with unsigned
// 16-bit width and height and nothing more; sizes 40, 52, 56, 108 and 124 are Windows headers; any
// other size from 16 to 64 is read as OS/2 2.x, and every other size fails.
Header ReadHeader(TByteReader<EInvalidGraphic>& r) {
  Header h;
  r.Seek(14);
  h.size = r.U32();
  if (h.size == 12) {
    h.core = true;
    const auto f = r.Take(8);
    h.width = Get16(f, 0);
    h.height = Get16(f, 2);
    h.planes = Get16(f, 4);
    h.bits = Get16(f, 6);
    return h;
  }
  const bool windows =
      h.size == 40 || h.size == 52 || h.size == 56 || h.size == 108 || h.size == 124;
  if (!windows && (h.size < 16 || h.size > 64)) Fail("Unsupported BMP header size");
  h.os2 = !windows;
  // Re-reads from the size field so that offsets into f match the header's own layout, with width
  // at 4.
  r.Seek(14);
  const auto f = r.Take(h.size);
  // Fields past the end of a short OS/2 2.x header are zero.
  auto u32 = [&](size_t at) { return at + 4 <= f.size() ? Get32(f, at) : 0u; };
  // Width and height are signed 32-bit here; a negative height marks top-down rows.
  h.width = static_cast<int32_t>(u32(4));
  h.height = static_cast<int32_t>(u32(8));
  h.planes = Get16(f, 12);
  h.bits = Get16(f, 14);
  h.compression = u32(16);
  h.imageSize = u32(20);
  h.xPerMetre = static_cast<int32_t>(u32(24));
  h.yPerMetre = static_cast<int32_t>(u32(28));
  h.colorsUsed = u32(32);
  // Windows headers of 52 bytes or more hold the red, green and blue masks at offsets 40, 44 and
  // 48.
  if (windows && h.size >= 52) {
    h.masksInHeader = true;
    h.masks[0] = u32(40);
    h.masks[1] = u32(44);
    h.masks[2] = u32(48);
  }
  return h;
}

// Maps compression code and bit count to a Coding and rejects combinations the decoder cannot
// read. Codes 3 and 4 mean different things in OS/2 2.x headers, so os2 decides between bit fields
// and Huffman 1D, and between JPEG and RLE24.
Coding CodingOf(const Header& h) {
  switch (h.compression) {
    case kBiRGB:
      return Coding::kRaw;
    case kBiRLE8:
      if (h.bits != 8) Fail("Invalid BMP bit count for RLE8");
      return Coding::kRLE8;
    case kBiRLE4:
      if (h.bits != 4) Fail("Invalid BMP bit count for RLE4");
      return Coding::kRLE4;
    case kBiBitFields:
      if (h.os2) Fail("Unsupported BMP compression (Huffman 1D)");
      [[fallthrough]];
    case kBiAlphaBitFields:
      if (h.bits != 16 && h.bits != 32) Fail("Invalid BMP bit count for bit fields");
      return Coding::kBitFields;
    case kBiJPEG:
      if (h.os2) {
        if (h.bits != 24) Fail("Invalid BMP bit count for RLE24");
        return Coding::kRLE24;
      }
      Fail("Unsupported BMP compression (JPEG)");
    case kBiPNG:
      Fail("Unsupported BMP compression (PNG)");
    default:
      Fail("Unsupported BMP compression");
  }
}

// Writes a 4-bit value into a packed row, high nibble for even x: x = 3 changes the low nibble of
// byte 1.
void SetNibble(uint8_t* line, int x, unsigned value) {
  uint8_t& b = line[x >> 1];
  b = (x & 1) ? static_cast<uint8_t>((b & 0xF0u) | (value & 0x0Fu))
              : static_cast<uint8_t>((b & 0x0Fu) | ((value & 0x0Fu) << 4));
}

// Run-length data (RLE4, RLE8, OS/2 RLE24) into top-down rows. Pixels the data does not reach
// stay 0; data that ends early leaves a partial picture. Runs that leave the image are errors.
void DecodeRLE(std::span<const uint8_t> data, Coding coding, int width, int height, int rowBytes,
               int paletteCount, uint8_t* pixels) {
  // pos walks the data in two-byte commands. A non-zero first byte is an encoded run of that many
  // pixels built from the second byte (RLE8: one index; RLE4: two alternating nibbles; RLE24:
  // blue, followed by two more bytes for green and red). A zero first byte is an escape.
  size_t pos = 0;
  int x = 0, y = 0;  // y counts stored rows, bottom row first
  auto left = [&] { return data.size() - pos; };
  // Stored rows run bottom-up, so stored row y lands in bitmap row height − 1 − y.
  auto line = [&] { return pixels + static_cast<size_t>(height - 1 - y) * rowBytes; };
  auto checkIndex = [&](unsigned index) {
    if (static_cast<int>(index) >= paletteCount) Fail("BMP pixel index outside the colour table");
  };
  // Rejects a run that starts below the last row or passes the right edge: a run of 3 at x = 8 in
  // a 10-pixel row fails, since 3 > 10 − 8.
  auto checkRun = [&](int count) {
    if (y >= height || count > width - x) Fail("BMP RLE data runs outside the image");
  };
  while (left() >= 2) {
    const unsigned count = data[pos];
    const unsigned code = data[pos + 1];
    pos += 2;
    if (count > 0) {
      checkRun(static_cast<int>(count));
      uint8_t* l = line();
      if (coding == Coding::kRLE8) {
        checkIndex(code);
        std::memset(l + x, static_cast<int>(code), count);
      } else if (coding == Coding::kRLE4) {
        for (unsigned i = 0; i < count; ++i) {
          const unsigned v = (i & 1) ? (code & 0x0Fu) : (code >> 4);
          checkIndex(v);
          SetNibble(l, x + static_cast<int>(i), v);
        }
      } else {
        // An RLE24 run needs two more colour bytes; data that stops before them ends decoding with
        // the picture so far.
        if (left() < 2) return;
        const uint8_t bgr[3] = {static_cast<uint8_t>(code), data[pos], data[pos + 1]};
        pos += 2;
        for (unsigned i = 0; i < count; ++i) std::memcpy(l + 3 * (x + static_cast<int>(i)), bgr, 3);
      }
      x += static_cast<int>(count);
      continue;
    }
    switch (code) {
      // y stops at height, so surplus end-of-line codes stay inside the image, and any run after
      // them then fails in checkRun.
      case 0:  // end of line
        x = 0;
        if (y < height) ++y;
        break;
      case 1:
        return;  // end of bitmap
      // x may reach width and y may reach height exactly; a run from such a position then fails in
      // checkRun.
      case 2: {  // delta
        if (left() < 2) return;
        x += data[pos];
        y += data[pos + 1];
        pos += 2;
        if (x > width || y > height) Fail("BMP RLE data runs outside the image");
        break;
      }
      // Byte counts per coding: RLE4 with code 5 takes (5 + 1) / 2 = 3 bytes, padded to 4.
      default: {  // absolute run of `code` pixels, padded to an even number of bytes
        const size_t n = code;
        const size_t bytes = coding == Coding::kRLE8   ? n
                             : coding == Coding::kRLE4 ? (n + 1) / 2
                                                       : 3 * n;
        checkRun(static_cast<int>(n));
        // When the data ends inside an absolute run, only the pixels it fully holds are written,
        // and decoding then stops.
        const size_t have = std::min(bytes, left());
        const size_t pixelsHere = coding == Coding::kRLE8   ? have
                                  : coding == Coding::kRLE4 ? std::min(n, 2 * have)
                                                            : have / 3;
        uint8_t* l = line();
        const uint8_t* src = data.data() + pos;
        for (size_t i = 0; i < pixelsHere; ++i) {
          const int px = x + static_cast<int>(i);
          if (coding == Coding::kRLE8) {
            checkIndex(src[i]);
            l[px] = src[i];
          } else if (coding == Coding::kRLE4) {
            const unsigned v = (i & 1) ? (src[i >> 1] & 0x0Fu) : (src[i >> 1] >> 4);
            checkIndex(v);
            SetNibble(l, px, v);
          } else {
            std::memcpy(l + 3 * px, src + 3 * i, 3);
          }
        }
        if (have < bytes) return;
        pos += std::min(bytes + (bytes & 1), left());  // the padding byte may be missing at the end
        x += static_cast<int>(n);
        break;
      }
    }
  }
}

// Fails when an index of an indexed picture lies beyond a short colour table.
void CheckIndices(const TPixelBytes& pixels, int width, int height, int rowBytes, int bits,
                  int paletteCount) {
  // A full table (2^bits entries or more) makes every index valid, so the scan is skipped.
  if (paletteCount >= (1 << bits)) return;
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = pixels.data() + static_cast<size_t>(y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      // Indices are packed most significant bits first: at 1 bit, x = 10 reads bit 5 of byte 1.
      const unsigned index = bits == 8   ? line[x]
                             : bits == 4 ? ((x & 1) ? line[x >> 1] & 0x0Fu : line[x >> 1] >> 4)
                                         : (line[x >> 3] >> (7 - (x & 7))) & 1u;
      if (static_cast<int>(index) >= paletteCount) {
        Fail("BMP pixel index outside the colour table");
      }
    }
  }
}

// The file header and the info header, checked: what the rest of the file is read by.
struct Layout {
  Header h;
  uint32_t pixelOffset = 0;
  Coding coding = Coding::kRaw;
  int width = 0;
  int height = 0;
  // True when the stored height was negative; height then holds its absolute value.
  bool topDown = false;
};

// Reads the 14-byte file header (magic, file size, reserved bytes, pixel offset) and the info
// header, then checks the fields. The file size is compared only with kMaxFileSize, not with the
// number of bytes present.
Layout ReadHeaders(std::span<const uint8_t> bytes, TByteReader<EInvalidGraphic>& r) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') Fail("Not a BMP file");
  Layout l;
  r.Skip(2);
  const uint32_t fileSize = r.U32();
  r.Skip(4);
  l.pixelOffset = r.U32();
  l.h = ReadHeader(r);
  const Header& h = l.h;

  if (fileSize > kMaxFileSize) Fail("Invalid BMP file size");
  // Width must be positive; the most negative stored height is rejected outright.
  if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) Fail("Invalid BMP size");
  if (h.planes != 1) Fail("Invalid BMP plane count");
  if (std::abs(h.xPerMetre) > kMaxPixelsPerMetre || std::abs(h.yPerMetre) > kMaxPixelsPerMetre) {
    Fail("Invalid BMP resolution");
  }
  switch (h.bits) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      // Bit counts such as 3 or 64 fail here, with the count in the message.
      Fail("Unsupported BMP bit count (" + std::to_string(h.bits) + ")");
  }
  l.coding = CodingOf(h);
  l.topDown = h.height < 0;
  const int64_t height64 = l.topDown ? -h.height : h.height;
  // A negative height is accepted only for raw and bit-field rows, never for run-length data.
  if (l.topDown && l.coding != Coding::kRaw && l.coding != Coding::kBitFields) {
    Fail("Compressed BMP cannot be top-down");
  }
  // A size past the limits becomes an EInvalidGraphic, keeping to one exception type for bad
  // files.
  try {
    CheckBitmapSize(h.width, height64);
  } catch (const EOutOfResources& e) {
    Fail(std::string("BMP image too large: ") + e.what());
  }
  l.width = static_cast<int>(h.width);
  l.height = static_cast<int>(height64);
  return l;
}

// The bit-field masks of the three channels and the shapes the bitmap can hold as they are.
struct Masks {
  uint32_t rgb[3] = {0, 0, 0};
  // The three channel layouts a bitmap stores directly: 5-5-5 and 5-6-5 in 16-bit words, and 8-8-8
  // in 32-bit pixels.
  bool Is555() const { return rgb[0] == 0x7C00 && rgb[1] == 0x03E0 && rgb[2] == 0x001F; }
  bool Is565() const { return rgb[0] == 0xF800 && rgb[1] == 0x07E0 && rgb[2] == 0x001F; }
  bool Is888() const { return rgb[0] == 0xFF0000 && rgb[1] == 0x00FF00 && rgb[2] == 0x0000FF; }
};

// Bit-field masks: in the header (V2 and later), after it, or the defaults. tableStart moves past
// masks stored after the header.
Masks ReadMasks(TByteReader<EInvalidGraphic>& r, const Layout& l, uint64_t& tableStart) {
  const Header& h = l.h;
  Masks m{{h.masks[0], h.masks[1], h.masks[2]}};
  // Bit-field files with a 40-byte header store the masks right after it; with kBiAlphaBitFields
  // four masks are stored, so the colour table starts 16 bytes later instead of 12.
  if (l.coding == Coding::kBitFields && !h.masksInHeader) {
    r.Seek(static_cast<size_t>(tableStart));
    for (uint32_t& mask : m.rgb) mask = r.U32();
    tableStart += h.compression == kBiAlphaBitFields ? 16 : 12;
  } else if (l.coding != Coding::kBitFields) {
    // Without bit fields, 16-bit pixels are read as 5-5-5 and 32-bit pixels as 8-8-8.
    m.rgb[0] = h.bits == 16 ? 0x7C00 : 0xFF0000;
    m.rgb[1] = h.bits == 16 ? 0x03E0 : 0x00FF00;
    m.rgb[2] = h.bits == 16 ? 0x001F : 0x0000FF;
  }
  // Each mask must be one run of bits, fit in the pixel and not overlap the next channel; i = 2
  // tests blue against red, so every pair is tested.
  if (h.bits == 16 || h.bits == 32) {
    const uint32_t limit = h.bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    for (int i = 0; i < 3; ++i) {
      if (!Channel(m.rgb[i]).Contiguous() || m.rgb[i] > limit ||
          (m.rgb[i] & m.rgb[(i + 1) % 3]) != 0) {
        Fail("Invalid BMP bit field masks");
      }
    }
  }
  return m;
}

// The colour table and where the pixels start.
struct ColorTable {
  HPALETTE palette;
  int count = 0;
  // Byte offset of the pixel data: the header's offset, or the end of the colour table when that
  // offset is 0.
  uint64_t dataStart = 0;
};

// Colour table: biClrUsed entries (all 2^bits when 0), no more than fit before the pixels.
ColorTable ReadColorTable(TByteReader<EInvalidGraphic>& r, const Layout& l, uint64_t tableStart) {
  // Example: 8 bits, biClrUsed 0 and pixel offset 1078 after a 40-byte header give declared 256,
  // room (1078 − 54) / 4 = 256, and so 256 entries.
  const Header& h = l.h;
  ColorTable t;
  t.dataStart = l.pixelOffset;
  const uint64_t entrySize = h.core ? 3 : 4;
  // An offset of 0 counts as not given; a non-zero offset must not point into the headers or
  // masks.
  if (l.pixelOffset != 0 && l.pixelOffset < tableStart) Fail("Invalid BMP pixel data offset");
  if (h.bits <= 8) {
    const uint32_t most = 1u << h.bits;
    const uint64_t declared = h.colorsUsed == 0 ? most : h.colorsUsed;
    const uint64_t room = l.pixelOffset != 0 ? (l.pixelOffset - tableStart) / entrySize : declared;
    // A declared count beyond 2^bits is let through while it still fits before the pixels, and is
    // then cut to 2^bits.
    if (declared > most && declared > room) Fail("Invalid BMP colour table size");
    const uint64_t count = std::min({declared, room, uint64_t{most}});
    if (count == 0) Fail("BMP colour table is missing");
    t.count = static_cast<int>(count);
    r.Seek(static_cast<size_t>(tableStart));
    const auto table = r.Take(static_cast<size_t>(count * entrySize));
    std::vector<TPaletteEntry> entries(static_cast<size_t>(count));
    for (size_t i = 0; i < entries.size(); ++i) {
      const uint8_t* q = table.data() + i * entrySize;
      // Entries are stored blue, green, red (plus a fourth byte in 4-byte tables); the palette
      // entry takes them red first.
      entries[i] = {q[2], q[1], q[0], 0};
    }
    t.palette = CreatePaletteFromEntries(entries);
    if (l.pixelOffset == 0) t.dataStart = tableStart + count * entrySize;
  } else if (l.pixelOffset == 0) {
    // A non-indexed file may still carry biClrUsed table entries; they are skipped, not read.
    t.dataStart = tableStart + uint64_t{h.colorsUsed} * entrySize;
  }
  return t;
}

// The bitmap's pixel format for the file's bit count and masks.
TPixelFormat FormatOf(int bits, const Masks& masks) {
  // 2-bit files become 4-bit bitmaps; 16-bit pixels with masks other than 5-5-5 and 5-6-5 widen to
  // 24 bits, and 32-bit pixels stay 32-bit.
  switch (bits) {
    case 1:
      return TPixelFormat::pf1bit;
    case 2:
    case 4:
      return TPixelFormat::pf4bit;
    case 8:
      return TPixelFormat::pf8bit;
    case 16:
      return masks.Is555()   ? TPixelFormat::pf15bit
             : masks.Is565() ? TPixelFormat::pf16bit
                             : TPixelFormat::pf24bit;
    case 24:
      return TPixelFormat::pf24bit;
    default:
      return TPixelFormat::pf32bit;
  }
}

// Stored rows of at most 32 bits a pixel (the rest of the file from r's position) into the
// cleared pixels: 2-bit rows widened to nibbles, unusual bit fields scaled to 24 or 32 bits, the
// rest copied.
void ReadUncompressedRows(TByteReader<EInvalidGraphic>& r, const Layout& l, const Masks& masks,
                          int rowBytes, uint8_t* pixels) {
  const int width = l.width, height = l.height, bits = l.h.bits;
  // Stored rows are padded to 4 bytes: width 10 at 2 bits is 20 bits, so (20 + 31) / 32 × 4 = 4
  // bytes.
  const size_t srcRowBytes =
      static_cast<size_t>((static_cast<uint64_t>(width) * bits + 31) / 32 * 4);
  const size_t need = srcRowBytes * static_cast<size_t>(height);
  // The whole pixel area must be present before any row is read, and a declared image size larger
  // than what is left also fails.
  if (!r.Has(need)) Fail("BMP file is truncated");
  if (l.h.imageSize > r.Remaining()) Fail("BMP image size exceeds the file");
  const uint8_t* src = r.Rest().data();
  const Channel red(masks.rgb[0]), green(masks.rgb[1]), blue(masks.rgb[2]);
  const bool asStored = bits <= 8 || bits == 24 || (bits == 16 && (masks.Is555() || masks.Is565()));
  const bool is888 = masks.Is888();
  for (int sy = 0; sy < height; ++sy, src += srcRowBytes) {
    // Top-down files keep their row order; bottom-up files fill the last bitmap row first.
    uint8_t* out = pixels + static_cast<size_t>(l.topDown ? sy : height - 1 - sy) * rowBytes;
    if (bits == 2) {
      // Each 2-bit index, most significant pair first, becomes one nibble: x = 5 reads bits 5..4
      // of byte 1.
      for (int x = 0; x < width; ++x) SetNibble(out, x, (src[x >> 2] >> (6 - 2 * (x & 3))) & 3u);
    } else if (asStored) {
      std::memcpy(out, src, static_cast<size_t>(rowBytes));
    } else if (bits == 32 && is888) {
      for (int x = 0; x < width; ++x) {
        out[4 * x] = src[4 * x];
        out[4 * x + 1] = src[4 * x + 1];
        out[4 * x + 2] = src[4 * x + 2];
        out[4 * x + 3] = 0;
      }
    } else {
      // Other masks: 16-bit pixels become 3-byte pixels (pf24bit) and 32-bit ones 4-byte pixels,
      // each channel rescaled by Channel.
      const int outStep = bits == 16 ? 3 : 4;
      for (int x = 0; x < width; ++x, out += outStep) {
        const uint32_t v = bits == 16 ? Get16({src, srcRowBytes}, 2 * static_cast<size_t>(x))
                                      : Get32({src, srcRowBytes}, 4 * static_cast<size_t>(x));
        out[0] = blue.Scale(v);
        out[1] = green.Scale(v);
        out[2] = red.Scale(v);
        if (outStep == 4) out[3] = 0;
      }
    }
  }
}

}  // namespace

// Every check throws before SetPicture, so a failed decode leaves bitmap's picture unchanged.
void DecodeBMP(std::span<const uint8_t> bytes, TBitmap& bitmap) {
  TByteReader<EInvalidGraphic> r(bytes, "BMP file is truncated");
  const Layout l = ReadHeaders(bytes, r);
  const Header& h = l.h;
  const int width = l.width, height = l.height;
  // The masks stored after the header, or else the colour table, begin right after the 14-byte
  // file header and the info header.
  uint64_t tableStart = 14 + uint64_t{h.size};
  const Masks masks = ReadMasks(r, l, tableStart);
  ColorTable table = ReadColorTable(r, l, tableStart);
  // A data start beyond the end of the file fails as truncation before any seek.
  if (table.dataStart > bytes.size()) Fail("BMP file is truncated");
  r.Seek(static_cast<size_t>(table.dataStart));

  const TPixelFormat format = FormatOf(h.bits, masks);
  const int rowBytes = TBitmap::RowBytesFor(width, format);
  const size_t pixelBytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
  const size_t plainRowBytes =
      static_cast<size_t>((static_cast<uint64_t>(width) * h.bits + 31) / 32 * 4);
  const bool rle =
      l.coding == Coding::kRLE4 || l.coding == Coding::kRLE8 || l.coding == Coding::kRLE24;
  // Plain rows need no conversion: the bit count is one the bitmap stores as is, and a stored row
  // is exactly as long as a bitmap row.
  const bool plainRows = !rle && plainRowBytes == static_cast<size_t>(rowBytes) &&
                         (h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 24 ||
                          (h.bits == 16 && (masks.Is555() || masks.Is565())));
  TPixelBytes pixels;
  if (plainRows) {
    // Rows stored as the bitmap holds them: taken over in one pass, without clearing first.
    if (!r.Has(pixelBytes)) Fail("BMP file is truncated");
    if (h.imageSize > r.Remaining()) Fail("BMP image size exceeds the file");
    const uint8_t* src = r.Rest().data();
    // Top-down data is copied in one block; bottom-up rows are appended starting from the last
    // stored row.
    if (l.topDown) {
      pixels.assign(src, src + pixelBytes);
    } else {
      pixels.reserve(pixelBytes);
      for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = src + static_cast<size_t>(y) * plainRowBytes;
        pixels.insert(pixels.end(), row, row + plainRowBytes);
      }
    }
    // Only indexed pictures can hold an index past a short colour table.
    if (h.bits <= 8) CheckIndices(pixels, width, height, rowBytes, h.bits, table.count);
  } else if (rle) {
    // Run-length data may leave pixels unset, so this buffer starts cleared.
    pixels.assign(pixelBytes, 0);
    std::span<const uint8_t> data = r.Rest();
    // A non-zero image size smaller than the rest of the file limits the run-length data.
    if (h.imageSize != 0 && h.imageSize < data.size()) data = data.first(h.imageSize);
    DecodeRLE(data, l.coding, width, height, rowBytes, table.count, pixels.data());
  } else {
    pixels.assign(pixelBytes, 0);
    ReadUncompressedRows(r, l, masks, rowBytes, pixels.data());
    if (h.bits <= 8) {
      // 2-bit data has been widened to nibbles, so it is checked as 4-bit.
      CheckIndices(pixels, width, height, rowBytes, h.bits == 2 ? 4 : h.bits, table.count);
    }
  }
  bitmap.SetPicture(width, height, format, std::move(table.palette), std::move(pixels));
}

// 15- and 16-bit bitmaps are written as 16-bit pixels, device and custom formats as 32-bit. Only
// 16-bit (5-6-5) bitmaps need bit-field masks, because 16-bit pixels without masks are read as
// 5-5-5.
std::vector<uint8_t> EncodeBMP(const TBitmap& bitmap) {
  const TPixelFormat in = bitmap.PixelFormat();
  TPixelFormat out = in;
  if (in == TPixelFormat::pf15bit || in == TPixelFormat::pf16bit) out = TPixelFormat::pf16bit;
  if (in == TPixelFormat::pfDevice || in == TPixelFormat::pfCustom) out = TPixelFormat::pf32bit;
  const int bits = StorageBitsPerPixel(out);
  const bool bitFields = in == TPixelFormat::pf16bit;
  const std::vector<TRGBQuad> table = bitmap.ColorTable();
  // Each table quad takes 4 bytes and 5-6-5 adds 12 bytes of masks: an 8-bit bitmap with 256
  // entries has its pixels at 14 + 40 + 1024 = 1078.
  const uint32_t tableBytes = static_cast<uint32_t>(table.size() * 4) + (bitFields ? 12 : 0);
  const int rowBytes = TBitmap::RowBytesFor(bitmap.Width(), out);
  const uint32_t imageBytes =
      static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(bitmap.Height());
  const uint32_t offset = 14 + 40 + tableBytes;
  // The buffer starts zeroed, so the reserved file-header bytes and the row padding stay 0.
  std::vector<uint8_t> file(offset + imageBytes, 0);
  uint8_t* p = file.data();
  // 0x4D42 written little-endian gives the bytes 'B', 'M'.
  PutU16(p, 0x4D42);
  PutU32(p + 2, offset + imageBytes);
  PutU32(p + 10, offset);
  PutU32(p + 14, 40);
  PutU32(p + 18, static_cast<uint32_t>(bitmap.Width()));
  // A positive height marks the rows as bottom-up.
  PutU32(p + 22, static_cast<uint32_t>(bitmap.Height()));
  PutU16(p + 26, 1);
  PutU16(p + 28, static_cast<uint16_t>(bits));
  PutU32(p + 30, bitFields ? 3 : 0);
  PutU32(p + 34, imageBytes);
  // 2835 pixels per metre is about 72 dots per inch.
  PutU32(p + 38, 2835);
  PutU32(p + 42, 2835);
  // biClrUsed gives the exact table length, so a reader need not assume 2^bits entries.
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
  // Only the shorter of the two row lengths is copied; any rest of a file row stays zero.
  const int copyBytes = std::min(rowBytes, bitmap.RowBytes());
  for (int y = 0; y < bitmap.Height(); ++y) {
    // Bitmap row y goes to file row Height − 1 − y, since the file stores the bottom row first.
    std::memcpy(p + offset + static_cast<size_t>(bitmap.Height() - 1 - y) * rowBytes,
                bitmap.ScanLine(y), static_cast<size_t>(copyBytes));
  }
  return file;
}

}  // namespace zazav
