#include "colorreduce/dib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "platform/exceptions.h"
#include "platform/stream.h"

namespace zazav {

namespace {

constexpr int kInfoHeaderSize = 40;
constexpr int kColorTableSlots = 256;
constexpr const char* kAllocFailed = "Failed to allocate memory for GIF DIB";

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

int BitCount(TPixelFormat format) {
  return format == TPixelFormat::pf8bit ? 8 : 24;
}

}  // namespace

void RaiseReductionError(const std::string& message) {
  throw GIFException(message);
}

void RaiseLastResourceError(int errorCode) {
  if (errorCode != 0) {
    char buffer[256] = {};
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errorCode, buffer, sizeof buffer);
    if (text != nullptr && text[0] != '\0') throw EOutOfResources(text);
  }
  throw EOutOfResources("Out of system resources");
}

void PaletteEntriesToQuads(uint8_t* entries, int count) {
  for (int i = 0; i < count; ++i, entries += 4) {
    const uint8_t red = entries[0];
    entries[0] = entries[2];  // blue
    entries[2] = red;
    entries[3] = 0;
  }
}

// --- TDIBReader --------------------------------------------------------------------------------

TDIBReader::TDIBReader(TBitmap& bitmap, TPixelFormat format) : TDIB(bitmap, format) {
  bitmap.SetPixelFormat(format);
}

uint8_t* TDIBReader::RowAt(int row) {
  return target_->ScanLine(row);
}

// --- TDIBWriter --------------------------------------------------------------------------------

TDIBWriter::TDIBWriter(TBitmap& bitmap, TPixelFormat format, int width, int height,
                       HPALETTE palette)
    : TDIB(bitmap, format),
      sourcePalette_(std::move(palette)),
      dibWidth_(width),
      dibHeight_(height),
      uncaughtAtConstruction_(std::uncaught_exceptions()) {
  if (format != TPixelFormat::pf8bit && format != TPixelFormat::pf24bit) {
    RaiseReductionError("Unsupported PixelFormat");
  }
  // A negative width has no meaning in a DIB; a negative height asks for top-down storage.
  if (width <= 0 || height == 0 || height == INT32_MIN)
    RaiseReductionError("Invalid image dimensions");
}

TDIBWriter::~TDIBWriter() {
  if (std::uncaught_exceptions() > uncaughtAtConstruction_) {
    ReleaseDIB();  // the work failed: do not hand over a half-written picture
    return;
  }
  try {
    CommitToBitmap();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zazav: reduced image lost: %s\n", e.what());
  }
  ReleaseDIB();
}

int64_t TDIBWriter::RowBytes() const {
  return PaddedRowBytes(dibWidth_, BitCount(format_), 32);
}

void TDIBWriter::EnsureDIB() {
  if (pixelBlock_.empty()) BuildDIB();
}

void TDIBWriter::ReleaseDIB() {
  pixelBlock_.clear();
  pixelBlock_.shrink_to_fit();
  pixelBlockSize_ = 0;
  infoBlock_.clear();
  infoBlock_.shrink_to_fit();
}

void TDIBWriter::BuildDIB() {
  ReleaseDIB();
  const int bits = BitCount(format_);
  const int64_t height = dibHeight_ < 0 ? -static_cast<int64_t>(dibHeight_) : dibHeight_;
  // Refuse what the bitmap could never hold before asking for the memory (this also keeps the
  // file size below 4 GiB and the byte count below the address space).
  try {
    CheckBitmapSize(dibWidth_, height);
  } catch (const EOutOfResources&) {
    throw EOutOfMemory(kAllocFailed);
  }
  const int64_t pixelBytes = RowBytes() * height;
  const int infoSize = kInfoHeaderSize + (bits == 8 ? kColorTableSlots * 4 : 0);
  try {
    infoBlock_.assign(static_cast<size_t>(infoSize), 0);
    uint8_t* h = infoBlock_.data();
    PutU32(h + 0, kInfoHeaderSize);
    PutU32(h + 4, static_cast<uint32_t>(dibWidth_));
    PutU32(h + 8, static_cast<uint32_t>(dibHeight_));
    PutU16(h + 12, 1);  // planes
    PutU16(h + 14, static_cast<uint32_t>(bits));
    // compression 0 (uncompressed RGB), image size 0, pixels per metre 0: already zero.
    if (bits == 8) {
      uint8_t* table = h + kInfoHeaderSize;
      int copied = 0;
      if (sourcePalette_ && PaletteEntryCount(sourcePalette_) > 0) {
        // Only the first 256 entries fit the table.
        TPaletteEntry entries[kColorTableSlots];
        copied = GetPaletteEntries(sourcePalette_, 0, kColorTableSlots, entries);
        for (int i = 0; i < copied; ++i) {
          uint8_t* q = table + 4 * i;
          q[0] = entries[i].peRed, q[1] = entries[i].peGreen, q[2] = entries[i].peBlue;
          q[3] = entries[i].peFlags;
        }
        PaletteEntriesToQuads(table, copied);
      }
      // Slots from `copied` on are still zero: black.
      PutU32(h + 32, kColorTableSlots);               // colours used
      PutU32(h + 36, static_cast<uint32_t>(copied));  // colours important
    }
    // Zeroed so that no stale heap bytes (row padding, rows the caller skips) reach the picture.
    pixelBlock_.assign(static_cast<size_t>(pixelBytes), 0);
    pixelBlockSize_ = pixelBytes;
  } catch (const std::bad_alloc&) {
    ReleaseDIB();
    throw EOutOfMemory(kAllocFailed);
  } catch (...) {
    ReleaseDIB();
    throw;
  }
}

uint8_t* TDIBWriter::RowAt(int row) {
  EnsureDIB();
  if (pixelBlock_.empty()) RaiseReductionError("Image has no DIB");
  const int height = dibHeight_ < 0 ? -dibHeight_ : dibHeight_;
  if (row < 0 || row >= height) throw EInvalidGraphicOperation("Scan line index out of range");
  // Nothing is batched by the drawing layer here, so there is nothing to flush.
  return pixelBlock_.data() + row * RowBytes();
}

void TDIBWriter::CommitToBitmap() {
  if (pixelBlock_.empty()) return;
  const int height = dibHeight_ < 0 ? -dibHeight_ : dibHeight_;
  // What a BMP load of this DIB gives: for 8 bits a palette of the 256 table slots (flags
  // dropped), for 24 bits none; the rows as they are, in the bitmap's top-down layout.
  HPALETTE palette;
  if (format_ == TPixelFormat::pf8bit) {
    std::vector<TPaletteEntry> entries(kColorTableSlots);
    const uint8_t* q = infoBlock_.data() + kInfoHeaderSize;
    for (int i = 0; i < kColorTableSlots; ++i, q += 4) {
      entries[static_cast<size_t>(i)] = {q[2], q[1], q[0], 0};
    }
    palette = CreatePaletteFromEntries(entries);
  }
  target_->SetPicture(dibWidth_, height, format_, std::move(palette), std::move(pixelBlock_));
  ReleaseDIB();
  target_->Changed();
}

}  // namespace zazav
