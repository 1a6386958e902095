/*
 * Stores a bitmap as one zero-filled byte buffer of rows padded to 32-bit multiples, with a
 * palette for the 1-, 4- and 8-bit indexed formats. ReadRowBGRA and WriteRowBGRA are the common
 * path between formats. Single-pixel access, mask building and format changes all move pixels as
 * blue, green, red, zero quads. Writing into an indexed format picks the nearest palette entry.
 * Loading and saving hand the bytes to the BMP codec.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"

namespace zazav {

// The bytes a pixel takes in storage, not its colour depth: 15-bit pixels use a 16-bit word, and
// the device and custom formats are stored as 32 bits.
int StorageBitsPerPixel(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit:
      return 1;
    case TPixelFormat::pf4bit:
      return 4;
    case TPixelFormat::pf8bit:
      return 8;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit:
      return 16;
    case TPixelFormat::pf24bit:
      return 24;
    case TPixelFormat::pf32bit:
    case TPixelFormat::pfDevice:
    case TPixelFormat::pfCustom:
      return 32;
  }
  return 32;
}

bool IsIndexedFormat(TPixelFormat format) {
  return format == TPixelFormat::pf1bit || format == TPixelFormat::pf4bit ||
         format == TPixelFormat::pf8bit;
}

void CheckBitmapSize(int64_t width, int64_t height) {
  // Dividing the pixel limit by the width, instead of multiplying width by height, keeps the area
  // test free of overflow; a zero width skips it.
  if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
      (width != 0 && height > kMaxBitmapPixels / width)) {
    throw EOutOfResources("Bitmap too large (" + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels)");
  }
}

int TBitmap::RowBytesFor(int width, TPixelFormat format) {
  // Rounds the row up to whole 32-bit words. Width 10 at 4 bits is 40 bits, rounded to 64, so 8
  // bytes; width 3 at 24 bits is 72 bits, rounded to 96, so 12 bytes.
  const int64_t bits = static_cast<int64_t>(width) * StorageBitsPerPixel(format);
  return static_cast<int>(((bits + 31) & ~int64_t{31}) / 8);
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat format) {
  Reallocate(width, height, format);
  // Only the device format keeps the default handle type; indexed formats start with their
  // reduction palette.
  if (format != TPixelFormat::pfDevice) handleType_ = TBitmapHandleType::bmDIB;
  if (IsIndexedFormat(format)) palette_ = ReductionPalette(format);
}

TBitmap::~TBitmap() = default;

void TBitmap::Reallocate(int width, int height, TPixelFormat format) {
  CheckBitmapSize(width, height);
  width_ = width;
  height_ = height;
  format_ = format;
  rowBytes_ = RowBytesFor(width, format);
  pixels_.assign(static_cast<size_t>(rowBytes_) * static_cast<size_t>(height), 0);
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Negative sizes count as zero, and an unchanged size neither reallocates nor notifies.
  if (width == width_ && height == height_) return;
  CheckBitmapSize(width, height);
  TPixelBytes old = std::move(pixels_);
  const int oldRowBytes = rowBytes_;
  const int oldHeight = height_;
  Reallocate(width, height, format_);
  // Copies the overlapping first rows byte for byte, so the left part of each row survives a width
  // change; any new area is zero.
  const int keepBytes = std::min(oldRowBytes, rowBytes_);
  for (int y = 0; keepBytes > 0 && y < std::min(oldHeight, height); ++y) {
    std::memcpy(pixels_.data() + static_cast<size_t>(y) * rowBytes_,
                old.data() + static_cast<size_t>(y) * oldRowBytes, static_cast<size_t>(keepBytes));
  }
  if (IsIndexedFormat(format_) && !palette_) palette_ = ReductionPalette(format_);
  Changed();
}

uint8_t* TBitmap::ScanLine(int row) {
  if (row < 0 || row >= height_) throw EInvalidGraphicOperation("Scan line index out of range");
  return pixels_.data() + static_cast<size_t>(row) * rowBytes_;
}

const uint8_t* TBitmap::ScanLine(int row) const {
  if (row < 0 || row >= height_) throw EInvalidGraphicOperation("Scan line index out of range");
  return pixels_.data() + static_cast<size_t>(row) * rowBytes_;
}

void TBitmap::SetPalette(HPALETTE palette) {
  // Handles are compared, so passing the palette already held raises no change notification.
  if (palette == palette_) return;
  palette_ = std::move(palette);
  SetPaletteModified(true);
  Changed();
}

std::vector<TRGBQuad> TBitmap::ColorTable() const {
  if (!IsIndexedFormat(format_)) return {};
  // The table always has 2^bits entries, and entries past the palette's count stay zero. A 4-bit
  // bitmap with a 2-entry palette thus gets 14 black entries.
  std::vector<TRGBQuad> table(size_t{1} << BitsPerPixel());
  const int n = std::min(PaletteEntryCount(palette_), static_cast<int>(table.size()));
  for (int i = 0; i < n; ++i) {
    const TPaletteEntry& e = palette_->Entry(i);
    table[static_cast<size_t>(i)] = {e.peBlue, e.peGreen, e.peRed, 0};
  }
  return table;
}

void TBitmap::SetColorTable(std::span<const TRGBQuad> table) {
  std::vector<TPaletteEntry> entries;
  entries.reserve(std::min<size_t>(table.size(), 256));
  // Entries past 256 are dropped, and each quad's blue-first order is turned into red, green,
  // blue.
  for (size_t i = 0; i < table.size() && i < 256; ++i) {
    entries.push_back({table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0});
  }
  SetPalette(CreatePaletteFromEntries(entries));
}

namespace {

inline uint8_t Expand5(unsigned v) {
  // Copies the top bits into the freed low bits so the full range maps onto 0 to 255: 31 becomes
  // 255 and 16 becomes 132.
  return static_cast<uint8_t>((v << 3) | (v >> 2));
}
inline uint8_t Expand6(unsigned v) {
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Nearest-entry search with a small direct-mapped cache; exact (same answer as the palette's).
class NearestCache {
 public:
  // All-ones keys mark slots not yet filled. The palette is held by reference, so the cache must
  // not outlive the field it refers to.
  explicit NearestCache(const HPALETTE& palette) : palette_(palette) { keys_.fill(0xFFFFFFFFu); }
  uint8_t Find(uint8_t r, uint8_t g, uint8_t b) {
    if (!palette_) return 0;
    const uint32_t key = static_cast<uint32_t>(RGBColor(r, g, b));
    // The upper 12 bits of the 32-bit product pick one of 4096 slots. A colour landing on a slot
    // filled by another key replaces it, so a collision only costs another palette search.
    const size_t slot = (key * 2654435761u) >> 20;
    if (keys_[slot] == key) return values_[slot];
    const auto index = static_cast<uint8_t>(palette_->NearestIndex(key));
    keys_[slot] = key;
    values_[slot] = index;
    return index;
  }

 private:
  const HPALETTE& palette_;
  std::array<uint32_t, 4096> keys_;
  std::array<uint8_t, 4096> values_{};
};

}  // namespace

void TBitmap::ReadRowBGRA(int row, int x, int count, uint8_t* out) const {
  const uint8_t* line = ScanLine(row);
  // ScanLine has already checked the row; this checks the column range. Every output quad gets
  // zero in its fourth byte.
  if (x < 0 || count < 0 || x + count > width_) {
    throw EInvalidGraphicOperation("Pixel range out of bitmap");
  }
  // Indexed formats go through a 256-entry quad table (black beyond the palette).
  // (Short reads, such as single pixels, look entries up directly.)
  std::array<uint32_t, 256> quads;
  if (IsIndexedFormat(format_)) {
    const int n = std::min(PaletteEntryCount(palette_), 256);
    if (count <= 16) {
      for (int c = x; c < x + count; ++c, out += 4) {
        // Indexed pixels are packed most significant bit first. In 1-bit rows pixel 10 is bit 5 of
        // byte 1, and in 4-bit rows even pixels take the high nibble of their byte.
        const unsigned index = format_ == TPixelFormat::pf1bit
                                   ? (line[c >> 3] >> (7 - (c & 7))) & 1u
                               : format_ == TPixelFormat::pf4bit
                                   ? ((c & 1) ? (line[c >> 1] & 0x0Fu) : (line[c >> 1] >> 4))
                                   : line[c];
        if (static_cast<int>(index) < n) {
          const TPaletteEntry& e = palette_->Entry(static_cast<int>(index));
          out[0] = e.peBlue, out[1] = e.peGreen, out[2] = e.peRed;
        } else {
          out[0] = out[1] = out[2] = 0;
        }
        out[3] = 0;
      }
      return;
    }
    // Entries past the palette stay zero. The table is filled only for indexed formats, the only
    // cases below that read it.
    std::fill(quads.begin() + n, quads.end(), 0u);
    for (int i = 0; i < n; ++i) {
      const TPaletteEntry& e = palette_->Entry(i);
      quads[static_cast<size_t>(i)] = e.peBlue | (e.peGreen << 8) | (e.peRed << 16);
    }
  }
  // Copying a quad built as blue | green << 8 | red << 16 writes bytes blue, green, red, zero only
  // on little-endian machines.
  static_assert(std::endian::native == std::endian::little);
  auto putQuad = [&](uint32_t q, uint8_t* o) { std::memcpy(o, &q, 4); };
  const int end = x + count;
  switch (format_) {
    case TPixelFormat::pf1bit:
      for (int c = x; c < end; ++c, out += 4)
        putQuad(quads[(line[c >> 3] >> (7 - (c & 7))) & 1u], out);
      break;
    case TPixelFormat::pf4bit:
      for (int c = x; c < end; ++c, out += 4) {
        putQuad(quads[(c & 1) ? (line[c >> 1] & 0x0Fu) : (line[c >> 1] >> 4)], out);
      }
      break;
    case TPixelFormat::pf8bit:
      for (int c = x; c < end; ++c, out += 4) putQuad(quads[line[c]], out);
      break;
    case TPixelFormat::pf15bit:
      for (int c = x; c < end; ++c, out += 4) {
        // Pixels are little-endian 16-bit words with blue in the low five bits: 5-5-5 here, and
        // 5-6-5 with a six-bit green below.
        const unsigned w = line[2 * c] | (line[2 * c + 1] << 8);
        out[0] = Expand5(w & 31), out[1] = Expand5((w >> 5) & 31), out[2] = Expand5((w >> 10) & 31);
        out[3] = 0;
      }
      break;
    case TPixelFormat::pf16bit:
      for (int c = x; c < end; ++c, out += 4) {
        const unsigned w = line[2 * c] | (line[2 * c + 1] << 8);
        out[0] = Expand5(w & 31), out[1] = Expand6((w >> 5) & 63), out[2] = Expand5((w >> 11) & 31);
        out[3] = 0;
      }
      break;
    case TPixelFormat::pf24bit:
      for (int c = x; c < end; ++c, out += 4) {
        out[0] = line[3 * c], out[1] = line[3 * c + 1], out[2] = line[3 * c + 2], out[3] = 0;
      }
      break;
    default:
      for (int c = x; c < end; ++c, out += 4) {
        // The 32-bit formats already hold blue, green, red in their first three bytes; the fourth
        // is overwritten with zero.
        std::memcpy(out, line + 4 * c, 4);
        out[3] = 0;
      }
      break;
  }
}

// Takes blue, green, red quads and ignores their fourth byte. Direct formats keep or truncate the
// channels, and indexed formats store the nearest palette index.
void TBitmap::WriteRowBGRA(int row, int x, int count, const uint8_t* in) {
  uint8_t* line = ScanLine(row);
  if (x < 0 || count < 0 || x + count > width_) {
    throw EInvalidGraphicOperation("Pixel range out of bitmap");
  }
  if (format_ == TPixelFormat::pf24bit) {
    for (int i = 0; i < count; ++i, in += 4) {
      uint8_t* p = line + 3 * (x + i);
      p[0] = in[0], p[1] = in[1], p[2] = in[2];
    }
    return;
  }
  if (StorageBitsPerPixel(format_) == 32) {
    for (int i = 0; i < count; ++i, in += 4) {
      uint8_t* p = line + 4 * (x + i);
      p[0] = in[0], p[1] = in[1], p[2] = in[2], p[3] = 0;
    }
    return;
  }
  if (format_ == TPixelFormat::pf15bit || format_ == TPixelFormat::pf16bit) {
    const bool is565 = format_ == TPixelFormat::pf16bit;
    for (int i = 0; i < count; ++i, in += 4) {
      // Truncates each channel to its field. In 5-6-5, blue 255, green 128, red 0 give 31, 32 and
      // 0, so word 0x041F is stored as bytes 0x1F, 0x04.
      const unsigned b = in[0] >> 3, r = in[2] >> 3;
      const unsigned w =
          is565 ? ((r << 11) | ((in[1] >> 2u) << 5) | b) : ((r << 10) | ((in[1] >> 3u) << 5) | b);
      line[2 * (x + i)] = static_cast<uint8_t>(w);
      line[2 * (x + i) + 1] = static_cast<uint8_t>(w >> 8);
    }
    return;
  }
  // Each pixel's nearest index is masked to the format's width and merged into its bit or nibble,
  // leaving neighbouring pixels in the same byte untouched.
  NearestCache nearest(palette_);
  for (int i = 0; i < count; ++i, in += 4) {
    const unsigned index = nearest.Find(in[2], in[1], in[0]);
    const int c = x + i;
    switch (format_) {
      case TPixelFormat::pf1bit: {
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (c & 7));
        line[c >> 3] = static_cast<uint8_t>((line[c >> 3] & ~bit) | ((index & 1u) ? bit : 0));
        break;
      }
      case TPixelFormat::pf4bit:
        if (c & 1) {
          line[c >> 1] = static_cast<uint8_t>((line[c >> 1] & 0xF0u) | (index & 0x0Fu));
        } else {
          line[c >> 1] = static_cast<uint8_t>((line[c >> 1] & 0x0Fu) | ((index & 0x0Fu) << 4));
        }
        break;
      default:
        line[c] = static_cast<uint8_t>(index);
        break;
    }
  }
}

TColor TBitmap::PixelColor(int x, int y) const {
  // Out-of-range coordinates give clNone instead of the exception ReadRowBGRA would raise, and
  // SetPixelColor ignores them.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clNone;
  uint8_t q[4];
  ReadRowBGRA(y, x, 1, q);
  return RGBColor(q[2], q[1], q[0]);
}

void TBitmap::SetPixelColor(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const uint8_t q[4] = {GetBValue(color), GetGValue(color), GetRValue(color), 0};
  WriteRowBGRA(y, x, 1, q);
}

HPALETTE TBitmap::ReductionPalette(TPixelFormat format) const {
  const int limit = 1 << StorageBitsPerPixel(format);
  // The current palette is kept when it has between one and 2^bits entries, such as 12 entries for
  // 4 bits. Otherwise the default for the depth is used.
  if (palette_ && palette_->Count() > 0 && palette_->Count() <= limit) return palette_;
  switch (format) {
    case TPixelFormat::pf1bit: {
      const TPaletteEntry bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
      return CreatePaletteFromEntries(bw);
    }
    case TPixelFormat::pf4bit:
      return CreateVGAPalette();
    default:
      return CreateHalftonePalette();
  }
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return;
  const TPixelFormat oldFormat = format_;
  // When Empty() holds, no pixels are converted; only the row size, buffer and palette change.
  if (Empty()) {
    format_ = format;
    rowBytes_ = RowBytesFor(width_, format);
    pixels_.assign(static_cast<size_t>(rowBytes_) * static_cast<size_t>(height_), 0);
    if (IsIndexedFormat(format)) palette_ = ReductionPalette(format);
  } else {
    // target equals the current palette only when ReductionPalette returned it because it fits the
    // new depth. Raw indices are then copied instead of being matched by colour.
    HPALETTE target = IsIndexedFormat(format) ? ReductionPalette(format) : nullptr;
    // Indices survive unchanged when the old colour table fits the new depth.
    const bool keepIndices =
        IsIndexedFormat(oldFormat) && IsIndexedFormat(format) && target == palette_;
    TPixelBytes old = std::move(pixels_);
    const int oldRowBytes = rowBytes_;
    const HPALETTE oldPalette = palette_;
    format_ = format;
    rowBytes_ = RowBytesFor(width_, format);
    pixels_.assign(static_cast<size_t>(rowBytes_) * static_cast<size_t>(height_), 0);
    // Read the old rows through a temporary bitmap that owns them.
    TBitmap source;
    // The old buffer matches the size SetPicture checks because it was allocated for the same
    // width and format.
    source.SetPicture(width_, height_, oldFormat, oldPalette, std::move(old));
    (void)oldRowBytes;
    palette_ = target;
    if (keepIndices) {
      const int oldBits = StorageBitsPerPixel(oldFormat);
      for (int y = 0; y < height_; ++y) {
        const uint8_t* in = source.ScanLine(y);
        uint8_t* out = ScanLine(y);
        for (int x = 0; x < width_; ++x) {
          unsigned index = oldBits == 1   ? (in[x >> 3] >> (7 - (x & 7))) & 1u
                           : oldBits == 4 ? ((x & 1) ? in[x >> 1] & 0x0Fu : in[x >> 1] >> 4)
                                          : in[x];
          if (format == TPixelFormat::pf8bit) {
            out[x] = static_cast<uint8_t>(index);
          } else if (format == TPixelFormat::pf4bit) {
            // OR-ing into the row is enough because the new buffer was zero-filled just above.
            out[x >> 1] = static_cast<uint8_t>(out[x >> 1] | ((x & 1) ? index : index << 4));
          } else {
            out[x >> 3] = static_cast<uint8_t>(out[x >> 3] | (index << (7 - (x & 7))));
          }
        }
      }
    } else {
      // Every other change goes through BGRA rows, so a change from a direct to an indexed format
      // picks the nearest entry of the target palette for each pixel.
      std::vector<uint8_t> row(static_cast<size_t>(width_) * 4);
      for (int y = 0; y < height_; ++y) {
        source.ReadRowBGRA(y, 0, width_, row.data());
        WriteRowBGRA(y, 0, width_, row.data());
      }
    }
  }
  // Runs for empty and non-empty bitmaps alike: the device format gets a device-dependent handle,
  // any other a device-independent one.
  handleType_ =
      format == TPixelFormat::pfDevice ? TBitmapHandleType::bmDDB : TBitmapHandleType::bmDIB;
  Changed();
}

TCanvas& TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(*this);
  return *canvas_;
}

TColor TBitmap::TransparentColor() const {
  // A fixed colour wins while it is set. Otherwise the colour of the pixel at x 0 in the last row
  // is used, or clNone for an empty bitmap.
  if (transparentMode_ == TTransparentMode::tmFixed && transparentColor_ != clNone) {
    return transparentColor_;
  }
  if (Empty()) return clNone;
  return PixelColor(0, height_ - 1);
}

void TBitmap::SetTransparentColor(TColor color) {
  transparentColor_ = color;
  transparentMode_ = color == clNone ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
}

std::shared_ptr<TBitmap> TBitmap::MaskHandle() const {
  auto mask = std::make_shared<TBitmap>(width_, height_, TPixelFormat::pf1bit);
  const TPaletteEntry bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  mask->palette_ = CreatePaletteFromEntries(bw);
  // The key is compared without its top byte, so only red, green and blue must match. Matching
  // pixels set their bit (white, index 1) in the zero-filled mask, and all others stay index 0.
  const TColor key = TransparentColor() & 0xFFFFFF;
  std::vector<uint8_t> row(static_cast<size_t>(width_) * 4);
  for (int y = 0; y < height_; ++y) {
    ReadRowBGRA(y, 0, width_, row.data());
    uint8_t* out = mask->ScanLine(y);
    for (int x = 0; x < width_; ++x) {
      const uint8_t* q = &row[static_cast<size_t>(x) * 4];
      if (RGBColor(q[2], q[1], q[0]) == key) out[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
    }
  }
  return mask;
}

void TBitmap::SetPicture(int width, int height, TPixelFormat format, HPALETTE palette,
                         TPixelBytes pixels, TBitmapHandleType type) {
  CheckBitmapSize(width, height);
  const int rowBytes = RowBytesFor(width, format);
  // The buffer must already be padded: a 10 × 3 4-bit picture needs 8 × 3 = 24 bytes. No change
  // notification is raised here; Assign calls Changed itself.
  if (pixels.size() != static_cast<size_t>(rowBytes) * static_cast<size_t>(height)) {
    throw EInvalidGraphic("Pixel buffer does not match the bitmap size");
  }
  width_ = width;
  height_ = height;
  format_ = format;
  rowBytes_ = rowBytes;
  palette_ = std::move(palette);
  pixels_ = std::move(pixels);
  handleType_ = type;
}

void TBitmap::Assign(const TPersistent* source) {
  if (source == this) return;
  if (source == nullptr) {
    // A null source empties the bitmap but keeps its pixel format.
    SetPicture(0, 0, format_, nullptr, {});
    Changed();
    return;
  }
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
    // The pixel bytes are copied, the palette goes through CopyPalette, and the transparency
    // settings follow.
    SetPicture(bitmap->width_, bitmap->height_, bitmap->format_, CopyPalette(bitmap->palette_),
               bitmap->pixels_, bitmap->handleType_);
    SetTransparent(bitmap->Transparent());
    transparentColor_ = bitmap->transparentColor_;
    transparentMode_ = bitmap->transparentMode_;
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

void TBitmap::AssignTo(TPersistent* dest) const {
  TGraphic::AssignTo(dest);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
  if (Empty()) return;
  // Stretches the whole bitmap onto rect of the canvas's bitmap, using the canvas's copy mode.
  StretchBlit(canvas.Bitmap(), rect, *this, Rect(0, 0, width_, height_), canvas.CopyMode);
}

void TBitmap::LoadFromStream(TStream& stream) {
  // Reads from the current position to the end. A stream with nothing left, or more than 2^30
  // bytes left, is rejected before any allocation.
  const int64_t left = stream.Size() - stream.Position();
  if (left <= 0) throw EInvalidGraphic("Bitmap image is not valid");
  if (left > (int64_t{1} << 30)) throw EInvalidGraphic("Bitmap file too large");
  // Not cleared first: the read fills every byte or throws.
  const size_t size = static_cast<size_t>(left);
  const std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
  stream.ReadBuffer(bytes.get(), size);
  LoadFromBytes({bytes.get(), size});
}

void TBitmap::LoadFromBytes(std::span<const uint8_t> bytes) {
  DecodeBMP(bytes, *this);
  Changed();
}

void TBitmap::SaveToStream(TStream& stream) {
  const std::vector<uint8_t> bytes = EncodeBMP(*this);
  stream.WriteBuffer(bytes.data(), bytes.size());
}

}  // namespace zazav
