// Drawing on a bitmap: blits, stretching, fills and single pixels.
#pragma once

#include "platform/color.h"
#include "platform/geometry.h"

namespace zazav {

class TBitmap;
class TGraphic;

enum class TCopyMode { cmSrcCopy, cmSrcInvert, cmSrcAnd, cmSrcPaint };

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(&bitmap) {}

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
};

// Stretches srcRect of source over dstRect of dest (both may reach outside their bitmaps; only
// pixels inside dest are written). Equal sizes copy exactly; a shrinking axis averages the source
// area under each destination pixel; an enlarging axis interpolates bilinearly between pixel
// centres. Deterministic integer arithmetic. Indexed destinations take the nearest palette entry.
void StretchBlit(TBitmap& dest, const TRect& dstRect, const TBitmap& source, const TRect& srcRect,
                 TCopyMode mode = TCopyMode::cmSrcCopy);

// StretchBlit through a mask: mask is a 1-bit bitmap of the source's size in which bit 1 marks a
// transparent source pixel. The mask is stretched like the source by nearest neighbour (the
// sample under each destination pixel's centre); where that sample is 1 the destination pixel
// keeps its value, everywhere else it takes the stretched source exactly as StretchBlit gives it.
// Fails with EInvalidGraphicOperation when mask is not a 1-bit bitmap of the source's size.
void MaskedStretchBlit(TBitmap& dest, const TRect& dstRect, const TBitmap& source,
                       const TRect& srcRect, const TBitmap& mask);

}  // namespace zazav
