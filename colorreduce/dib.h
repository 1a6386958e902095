// Row access to bitmaps: a reader that converts a bitmap in place, a writer that builds a
// device-independent bitmap and hands it over in one load. Also the routines the GIF unit shares.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/palette.h"

namespace zazav {

// Raises GIFException carrying message: the one way colour reduction raises it.
[[noreturn]] void RaiseReductionError(const std::string& message);

// Raises EOutOfResources: with the text of the system error code when it is non-zero and has a
// message, otherwise with "Out of system resources".
[[noreturn]] void RaiseLastResourceError(int errorCode);

// Returns value when it is non-null / non-zero; otherwise raises EOutOfResources with the text of
// the thread's last system error (errno), or "Out of system resources" when there is none.
// Used on device contexts and graphic objects (palettes, bitmaps, canvases).
template <class T>
T RequireGDIHandle(T value) {
  if (!value) RaiseLastResourceError(errno);
  return value;
}

// ((width × pixelBits + alignBits − 1) rounded down to a multiple of alignBits) ÷ 8.
constexpr int64_t PaddedRowBytes(int64_t width, int64_t pixelBits, int64_t alignBits) {
  return ((width * pixelBits + alignBits - 1) & ~(alignBits - 1)) / 8;
}

// 0 for 0; otherwise the smallest n ≥ 1 with 2^n ≥ count.
constexpr int BitsForColorCount(int count) {
  if (count <= 0) return 0;
  int n = 1;
  while ((1 << n) < count) ++n;
  return n;
}

// Rewrites count four-byte palette entries (red, green, blue, flags) in place as colour-table
// quads (blue, green, red, 0). The flags byte is dropped.
void PaletteEntriesToQuads(uint8_t* entries, int count);

// Row access to a picture in one pixel format. Rows are addressed top-down, row 0 first; each row
// is padded to a multiple of 4 bytes. 24-bit pixels are blue, green, red; 8-bit pixels are
// colour-table indices.
class TDIB {
 public:
  TDIB(TBitmap& target, TPixelFormat format) : target_(&target), format_(format) {}
  virtual ~TDIB() = default;
  TDIB(const TDIB&) = delete;
  TDIB& operator=(const TDIB&) = delete;

  // The address of image row `row`.
  virtual uint8_t* RowAt(int row) = 0;

  TBitmap& Target() const { return *target_; }
  TPixelFormat Format() const { return format_; }

 protected:
  TBitmap* target_;  // not owned
  TPixelFormat format_;
};

// Hands out the rows of an existing bitmap. Construction converts the bitmap in place to the
// requested pixel format (keeping its picture); the bitmap stays in that format afterwards.
class TDIBReader : public TDIB {
 public:
  TDIBReader(TBitmap& bitmap, TPixelFormat format);

  // The bitmap's own scan line; EInvalidGraphicOperation "Scan line index out of range" outside it.
  uint8_t* RowAt(int row) override;
  int Width() const { return target_->Width(); }
  int Height() const { return target_->Height(); }
};

// Builds a fresh 8- or 24-bit DIB in memory and loads it into the target bitmap in one step.
//
// Memory is taken at the first RowAt, not before. The height's sign (positive: bottom-up, as a BMP
// file holds the rows; negative: top-down) is kept in the header, but the rows are held top-down
// in the bitmap's own layout either way, so that the commit hands them over without copying;
// RowAt hides the order. For 8 bits the colour table has 256 slots: the source palette's entries
// (at most 256), then black.
//
// Delivery: CommitToBitmap loads the DIB into the target and releases it; call it explicitly
// wherever the result matters, so that a failure reaches the caller. The destructor commits a DIB
// that is still pending, but only on a normal exit from the writer's scope: while an exception is
// unwinding the stack the half-written picture is dropped and the target keeps its old picture.
// A destructor cannot throw, so a commit failing inside it (only possible when memory runs out) is
// written to standard error and leaves the target unchanged.
class TDIBWriter : public TDIB {
 public:
  // format must be pf8bit or pf24bit ("Unsupported PixelFormat"); width must be positive and height
  // non-zero ("Invalid image dimensions"). The palette is read at the first RowAt and may be null.
  TDIBWriter(TBitmap& bitmap, TPixelFormat format, int width, int height, HPALETTE palette);
  ~TDIBWriter() override;

  // The address of image row `row` for writing. Bytes the caller does not write are zero.
  uint8_t* RowAt(int row) override;

  // Loads the DIB (when one was built) into the target bitmap, then releases it: the target gets
  // the picture, size, pixel format and colour table that loading the DIB as a BMP image would
  // give it, and its change event. With no DIB built the target is left unchanged.
  void CommitToBitmap();

  void EnsureDIB();
  void BuildDIB();
  void ReleaseDIB();

  int DIBWidth() const { return dibWidth_; }
  int DIBHeight() const { return dibHeight_; }
  bool HasDIB() const { return !pixelBlock_.empty(); }
  // The BITMAPINFOHEADER and, for 8 bits, the 256-entry colour table (empty with no DIB).
  const std::vector<uint8_t>& InfoBlock() const { return infoBlock_; }
  int64_t InfoBlockSize() const { return static_cast<int64_t>(infoBlock_.size()); }
  int64_t PixelBlockSize() const { return pixelBlockSize_; }
  int64_t RowBytes() const;

 private:
  std::vector<uint8_t> infoBlock_;
  TPixelBytes pixelBlock_;  // top-down rows of RowBytes()
  int64_t pixelBlockSize_ = 0;
  HPALETTE sourcePalette_;
  int dibWidth_;
  int dibHeight_;
  int uncaughtAtConstruction_;
};

}  // namespace zazav
