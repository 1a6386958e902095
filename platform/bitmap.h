// In-memory bitmaps with a pixel format, an optional palette and top-down row access.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/color.h"
#include "platform/graphic.h"
#include "platform/palette.h"

namespace zazav {

class TCanvas;

enum class TPixelFormat {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom
};
enum class TBitmapHandleType { bmDIB, bmDDB };
enum class TTransparentMode { tmAuto, tmFixed };

// Largest picture a bitmap holds: each side at most kMaxBitmapSide pixels and at most
// kMaxBitmapPixels pixels in all. Larger sizes fail with EOutOfResources before any allocation.
inline constexpr int kMaxBitmapSide = 65535;
inline constexpr int64_t kMaxBitmapPixels = 100'000'000;

// Bits per stored pixel: 1, 4, 8, 16 (15- and 16-bit), 24 or 32 (32-bit, device and custom).
int StorageBitsPerPixel(TPixelFormat format);
bool IsIndexedFormat(TPixelFormat format);
// Throws EOutOfResources when width × height is beyond the limits above.
void CheckBitmapSize(int64_t width, int64_t height);

// An allocator whose value-less construction leaves bytes as they are: a pixel buffer grown with
// resize(n) is not cleared first, for decoders that write every byte themselves. Code that needs
// zeros asks for them (resize(n, 0), assign(n, 0), a count-and-value constructor).
template <class T>
struct TNoFillAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TNoFillAllocator<U>;
  };
  TNoFillAllocator() = default;
  template <class U>
  TNoFillAllocator(const TNoFillAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// A bitmap's pixel bytes.
using TPixelBytes = std::vector<uint8_t, TNoFillAllocator<uint8_t>>;

// Pixel layout in memory, per format (rows are top-down and padded to 4 bytes):
//   1/4/8 bit  palette indices, most significant bits first;
//   15 bit     little-endian 16-bit words x rrrrr ggggg bbbbb;
//   16 bit     little-endian 16-bit words rrrrr gggggg bbbbb;
//   24 bit     blue, green, red;
//   32 bit, device and custom: blue, green, red, unused.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pfDevice);
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  std::string ClassName() const override { return "TBitmap"; }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // Resizing keeps the overlapping part of the picture; new pixels are black (index 0).
  void SetWidth(int value) override { SetSize(value, height_); }
  void SetHeight(int value) override { SetSize(width_, value); }
  void SetSize(int width, int height);
  bool Empty() const override { return width_ == 0 || height_ == 0; }

  TPixelFormat PixelFormat() const { return format_; }
  // Converts the picture in place. Indexed → true colour and 15/16 → 24/32 expand exactly;
  // true colour → indexed picks the nearest entry of the bitmap's palette (or, without one, of
  // black/white for 1 bit, the VGA colours for 4 bits and the halftone palette for 8 bits).
  void SetPixelFormat(TPixelFormat format);
  TBitmapHandleType HandleType() const { return handleType_; }

  // The palette (colour table of indexed formats; optional for the others).
  HPALETTE GetPalette() override { return palette_; }
  HPALETTE Palette() const { return palette_; }
  // Replaces the palette; pixels stay as they are.
  void SetPalette(HPALETTE palette) override;
  // The colour table of an indexed bitmap: 2^bits quads, palette entries first, the rest black.
  std::vector<TRGBQuad> ColorTable() const;
  // Sets palette entries of an indexed bitmap from colour-table quads.
  void SetColorTable(std::span<const TRGBQuad> table);

  // Row access, top row first. Fails with EInvalidGraphicOperation "Scan line index out of range".
  uint8_t* ScanLine(int row);
  const uint8_t* ScanLine(int row) const;
  int RowBytes() const { return rowBytes_; }
  int BitsPerPixel() const { return StorageBitsPerPixel(format_); }

  // Colour of one pixel, and setting it (the nearest palette entry for indexed formats).
  TColor PixelColor(int x, int y) const;
  void SetPixelColor(int x, int y, TColor color);
  // Expands count pixels of a row, starting at column x, to blue-green-red-unused quads.
  void ReadRowBGRA(int row, int x, int count, uint8_t* out) const;
  // Stores count blue-green-red-unused quads into a row from column x (nearest palette entry for
  // indexed formats).
  void WriteRowBGRA(int row, int x, int count, const uint8_t* in);

  TCanvas& Canvas();

  // Transparency: the colour that is see-through (tmAuto: the bottom-left pixel's colour).
  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  // A new 1-bit mask (entry 0 black, entry 1 white): 1 where the pixel has the transparent colour.
  std::shared_ptr<TBitmap> MaskHandle() const;

  void Assign(const TPersistent* source) override;
  void AssignTo(TPersistent* dest) const override;
  void Draw(TCanvas& canvas, const TRect& rect) override;

  // BMP file reading and writing.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  // Reads a BMP held in memory.
  void LoadFromBytes(std::span<const uint8_t> bytes);

  // Replaces the whole picture (used by the image decoders). Pixels must hold
  // height × RowBytesFor(width, format) bytes.
  void SetPicture(int width, int height, TPixelFormat format, HPALETTE palette, TPixelBytes pixels,
                  TBitmapHandleType type = TBitmapHandleType::bmDIB);
  static int RowBytesFor(int width, TPixelFormat format);
  const TPixelBytes& PixelBytes() const { return pixels_; }

 private:
  void Reallocate(int width, int height, TPixelFormat format);
  HPALETTE ReductionPalette(TPixelFormat format) const;

  int width_ = 0;
  int height_ = 0;
  int rowBytes_ = 0;
  TPixelFormat format_ = TPixelFormat::pfDevice;
  TBitmapHandleType handleType_ = TBitmapHandleType::bmDDB;
  HPALETTE palette_;
  TPixelBytes pixels_;
  std::unique_ptr<TCanvas> canvas_;
  TColor transparentColor_ = clNone;
  TTransparentMode transparentMode_ = TTransparentMode::tmAuto;
};

}  // namespace zazav
