// Drawing on a bitmap: blits, stretching, fills and single pixels.
#pragma once

#include <atomic>
#include <memory>

#include "platform/color.h"
#include "platform/geometry.h"

namespace zazav {

class TBitmap;
class TGraphic;

enum class TCopyMode { cmSrcCopy, cmSrcInvert, cmSrcAnd, cmSrcPaint };

// Stands for the drawing surface behind a canvas, as a device-context handle does: valid until
// the canvas's owner releases that surface (TCanvas::ReleaseHandle, or the canvas goes away). Code
// that draws later on a canvas it does not own keeps the handle and asks Valid() before drawing.
// Copies share the state; Valid() may be asked on any thread. A default handle is never valid.
class TCanvasHandle {
 public:
  TCanvasHandle() = default;
  bool Valid() const { return alive_ != nullptr && alive_->load(std::memory_order_acquire); }
  bool operator==(const TCanvasHandle& other) const { return alive_ == other.alive_; }

 private:
  friend class TCanvas;
  std::shared_ptr<std::atomic<bool>> alive_;
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(&bitmap) {}
  ~TCanvas() { ReleaseHandle(); }
  // A copy draws on the same bitmap but has a surface handle of its own.
  TCanvas(const TCanvas& other)
      : BrushColor(other.BrushColor), CopyMode(other.CopyMode), bitmap_(other.bitmap_) {}
  TCanvas& operator=(const TCanvas& other) {
    if (this != &other) {
      ReleaseHandle();
      bitmap_ = other.bitmap_;
      BrushColor = other.BrushColor;
      CopyMode = other.CopyMode;
    }
    return *this;
  }

  // The handle of the present surface, made on first request. The owner of a surface that goes
  // away (a window that closes, a buffer that is replaced) calls ReleaseHandle: every handle
  // given out so far becomes invalid and the next request makes a new one. Both belong to the
  // thread that owns the canvas.
  TCanvasHandle Handle();
  void ReleaseHandle();

  TBitmap& Bitmap() const { return *bitmap_; }
  // The whole bitmap: (0, 0, width, height).
  TRect ClipRect() const;

  TColor BrushColor = clWhite;
  TCopyMode CopyMode = TCopyMode::cmSrcCopy;

  // Fills rect (clipped) with BrushColor.
  void FillRect(const TRect& rect);
  // Draws a graphic at its own size with its top-left corner at (x, y).
  void Draw(int x, int y, TGraphic& graphic);
  // Draws a graphic stretched over rect.
  void StretchDraw(const TRect& rect, TGraphic& graphic);
  // Copies srcRect of another canvas onto dest of this one, stretching when the sizes differ,
  // combining with CopyMode.
  void CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect);

  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

 private:
  TBitmap* bitmap_;
  TCanvasHandle handle_;
};

// Stretches srcRect of source over dstRect of dest (both may reach outside their bitmaps; only
// pixels inside dest are written). Equal sizes copy exactly; a shrinking axis averages the source
// area under each destination pixel; an enlarging axis interpolates bilinearly between pixel
// centres. Deterministic integer arithmetic. Indexed destinations take the nearest palette entry.
void StretchBlit(TBitmap& dest, const TRect& dstRect, const TBitmap& source, const TRect& srcRect,
                 TCopyMode mode = TCopyMode::cmSrcCopy);

// Rows of a 24-bit picture (blue, green, red; 3 × width bytes each) handed out top first.
class TRowFeed {
 public:
  virtual ~TRowFeed() = default;
  // Writes the picture's next count rows (1 to 16), in order, to rows[0] ... rows[count − 1].
  virtual void ReadRows(uint8_t* const* rows, int count) = 0;
};

// StretchBlit of a whole width × height 24-bit picture that arrives row by row: the same bytes as
// StretchBlit(dest, dstRect, picture, Rect(0, 0, width, height), mode), with only the rows in
// reach of one destination row (and one batch read ahead) held at a time. The feed is read from
// the top to the last row the clipped destination needs.
void StretchBlitRows(TBitmap& dest, const TRect& dstRect, int width, int height, TRowFeed& feed,
                     TCopyMode mode = TCopyMode::cmSrcCopy);

// StretchBlit through a mask: mask is a 1-bit bitmap of the source's size in which bit 1 marks a
// transparent source pixel. The mask is stretched like the source by nearest neighbour (the
// sample under each destination pixel's centre); where that sample is 1 the destination pixel
// keeps its value, everywhere else it takes the stretched source exactly as StretchBlit gives it.
// Fails with EInvalidGraphicOperation when mask is not a 1-bit bitmap of the source's size.
void MaskedStretchBlit(TBitmap& dest, const TRect& dstRect, const TBitmap& source,
                       const TRect& srcRect, const TBitmap& mask);

}  // namespace zazav
