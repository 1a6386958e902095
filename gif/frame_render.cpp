// Frame rendering: a frame's colour indices become a platform bitmap (plain, or dithered onto the
// 216-colour cube), with the transparency mask built on the way; painting the frame scaled into
// a rectangle that stands for the logical screen, or tiled, opaque or through the mask.
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "colorreduce/dib.h"
#include "colorreduce/dither.h"
#include "colorreduce/lookup.h"
#include "colorreduce/reduce.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/muldiv.h"

namespace zazav {

namespace {

constexpr const char* kRenderingMessage = "Rendering...";
// Progress is reported before every row whose number is a multiple of this.
constexpr int kProgressRows = 32;

// Mask bits as a monochrome bitmap's bits are laid out: rows of ((width + 15) div 16) × 2 bytes,
// the leftmost pixel in the most significant bit of a row's first byte, bit value 1 for a
// transparent pixel.
class TMaskBits {
 public:
  TMaskBits(int width, int height)
      : width_(width),
        height_(height),
        rowBytes_(static_cast<int>(PaddedRowBytes(width, 1, 16))),
        bits_(static_cast<size_t>(rowBytes_) * static_cast<size_t>(height), 0) {}

  uint8_t* Row(int row) { return bits_.data() + static_cast<size_t>(row) * rowBytes_; }
  int RowBytes() const { return rowBytes_; }

  // A new 1-bit bitmap of the frame's size (entry 0 black, entry 1 white) holding the bits.
  std::shared_ptr<TBitmap> MakeBitmap() const {
    const int stride = TBitmap::RowBytesFor(width_, TPixelFormat::pf1bit);
    TPixelBytes pixels(static_cast<size_t>(stride) * static_cast<size_t>(height_), 0);
    const size_t used = static_cast<size_t>(PaddedRowBytes(width_, 1, 8));
    for (int y = 0; y < height_; ++y) {
      std::memcpy(pixels.data() + static_cast<size_t>(y) * stride,
                  bits_.data() + static_cast<size_t>(y) * rowBytes_, used);
    }
    auto mask = std::make_shared<TBitmap>();
    mask->SetPicture(width_, height_, TPixelFormat::pf1bit, BlackWhitePalette(), std::move(pixels));
    return RequireGDIHandle(std::move(mask));
  }

 private:
  int width_;
  int height_;
  int rowBytes_;
  std::vector<uint8_t> bits_;
};

// A new result bitmap; one of more than LargeBitmapPixels pixels is switched to 1 bit per pixel
// before anything gives it a size.
std::unique_ptr<TBitmap> NewRenderBitmap(int width, int height) {
  auto bitmap = std::make_unique<TBitmap>();
  if (static_cast<int64_t>(width) * height > LargeBitmapPixels) {
    bitmap->SetPixelFormat(TPixelFormat::pf1bit);
  }
  return bitmap;
}

// The colour of index c in map; black for an index the map does not hold.
TGIFColor ColorOf(const TGIFColorMap& map, int c) {
  return c >= 0 && c < map.Count() ? map.Entry(c) : TGIFColor{};
}

// The entry of the 216-colour cube that holds colour.
uint8_t CubeIndex(const TGIFColor& color) {
  return static_cast<uint8_t>(36 * ((color.Red + 3) / 51) + 6 * ((color.Green + 3) / 51) +
                              (color.Blue + 3) / 51);
}

}  // namespace

// ---- rendering ----

void TGIFSubImage::RenderProgress(TProgressStage stage, int percent) {
  TGIFImage* image = OwnerImage();
  if (image == nullptr) return;
  const bool redrawNow = stage == TProgressStage::psEnding && image->PaletteModified();
  image->Progress(this, stage, percent, redrawNow, TRect{}, kRenderingMessage);
}

TBitmap* TGIFSubImage::FrameBitmap() {
  if (cachedBitmap_ != nullptr || IsEmpty()) return cachedBitmap_.get();
  const bool maskWasStale = maskStale_;
  // A rendering that does not finish leaves the frame as it found it, so that the next call
  // renders again and builds the mask it still owes.
  const auto restore = [&] {
    maskStale_ = maskWasStale;
    if (maskWasStale) maskBitmap_.reset();
  };
  std::unique_ptr<TBitmap> bitmap;
  try {
    RenderProgress(TProgressStage::psStarting, 0);
    // The end of the rendering is reported on every path: 100 % after success, 0 % while a
    // failure passes; then a changed palette is announced.
    struct TRenderEnd {
      TGIFSubImage& frame;
      int exceptions = std::uncaught_exceptions();
      ~TRenderEnd() noexcept(false) {
        const bool failing = std::uncaught_exceptions() > exceptions;
        try {
          frame.RenderProgress(TProgressStage::psEnding, failing ? 0 : 100);
          TGIFImage* image = frame.OwnerImage();
          if (image != nullptr && image->PaletteModified()) image->Changed(&frame);
        } catch (...) {
          if (!failing) throw;
        }
      }
    } end{*this};
    const bool dither = OwnerImage() != nullptr && OwnerImage()->UsesDither();
    bitmap = dither ? RenderDithered() : RenderPlain();
  } catch (const EAbort&) {
    // The silent abort of a progress handler: no bitmap this time.
    restore();
    return nullptr;
  } catch (...) {
    restore();
    throw;
  }
  cachedBitmap_ = std::move(bitmap);
  return cachedBitmap_.get();
}

std::unique_ptr<TBitmap> TGIFSubImage::RenderPlain() {
  const int width = ImageWidth();
  const int height = ImageHeight();
  auto bitmap = NewRenderBitmap(width, height);
  const bool maskWanted = maskStale_ && isTransparent_;
  maskStale_ = false;
  const int transparent = TransparentIndex();
  std::unique_ptr<TMaskBits> mask;
  if (maskWanted) mask = std::make_unique<TMaskBits>(width, height);
  bool found = false;
  {
    TDIBWriter writer(*bitmap, TPixelFormat::pf8bit, width, height, PaletteHandle());
    for (int row = 0; row < height; ++row) {
      if (row % kProgressRows == 0) {
        RenderProgress(TProgressStage::psRunning, MulDiv(row, 100, height));
      }
      const uint8_t* source = pixels_.get() + static_cast<size_t>(row) * width;
      std::memcpy(writer.RowAt(row), source, static_cast<size_t>(width));
      if (!maskWanted) continue;
      uint8_t* bits = mask->Row(row);
      uint8_t byte = 0;
      int bit = 128;
      for (int x = 0; x < width; ++x) {
        if (source[x] == transparent) byte = static_cast<uint8_t>(byte | bit);
        bit >>= 1;
        if (bit == 0) {
          *bits++ = byte;
          if (byte != 0) found = true;
          byte = 0;
          bit = 128;
        }
      }
      if (bit != 128 && byte != 0) {
        *bits = byte;
        found = true;
      }
    }
    writer.CommitToBitmap();
  }
  if (found) maskBitmap_ = mask->MakeBitmap();
  return bitmap;
}

std::unique_ptr<TBitmap> TGIFSubImage::RenderDithered() {
  const int width = ImageWidth();
  const int height = ImageHeight();
  auto bitmap = NewRenderBitmap(width, height);
  TNetscapeColorLookup lookup;
  TFloydSteinbergDitherer ditherer(width, lookup);
  const TGIFColorMap& map = EffectiveColorMap();
  const bool maskWanted = maskStale_ && isTransparent_;
  maskStale_ = false;
  const int transparent = TransparentIndex();
  std::unique_ptr<TMaskBits> mask;
  if (maskWanted) mask = std::make_unique<TMaskBits>(width, height);
  // Transparent pixels are never dithered and spread no error: they keep the cube entry of the
  // transparent colour, which shows only where the frame is drawn without its mask. This holds
  // for every rendering of a transparent frame, whether or not it also builds the mask, so that
  // a frame rendered again looks the same.
  const bool skipTransparent = isTransparent_ && transparent >= 0;
  const uint8_t fill = skipTransparent ? CubeIndex(ColorOf(map, transparent)) : 0;
  bool found = false;
  {
    TDIBWriter writer(*bitmap, TPixelFormat::pf8bit, width, height, PaletteHandle());
    for (int row = 0; row < height; ++row) {
      if (row % kProgressRows == 0) {
        RenderProgress(TProgressStage::psRunning, MulDiv(row, 100, height));
      }
      uint8_t* out = writer.RowAt(row);
      const uint8_t* source = pixels_.get() + static_cast<size_t>(row) * width;
      // The mask walks with the scan: from the first pixel's bit left to right, or from the
      // last pixel's bit right to left.
      uint8_t* maskRow = nullptr;
      int maskByte = 0;
      int bit = 0;
      if (skipTransparent) std::memset(out, fill, static_cast<size_t>(width));
      if (maskWanted) {
        maskRow = mask->Row(row);
        if (ditherer.ScanStep() > 0) {
          bit = 128;
        } else {
          maskByte = (width + 7) / 8 - 1;
          bit = 1 << ((8 - width % 8) % 8);
        }
      }
      const int step = ditherer.ScanStep();
      for (int column = ditherer.CurrentColumn(); column >= 0 && column < ditherer.RowLength();
           column = ditherer.CurrentColumn()) {
        const int c = source[column];
        if (skipTransparent && c == transparent) {
          if (maskWanted) {
            maskRow[maskByte] = static_cast<uint8_t>(maskRow[maskByte] | bit);
            found = true;
          }
          ditherer.AdvanceColumn();
        } else {
          const TGIFColor color = ColorOf(map, c);
          uint8_t r = 0, g = 0, b = 0;
          out[column] = ditherer.DitherPixel(color.Red, color.Green, color.Blue, r, g, b);
        }
        if (step > 0) {
          bit >>= 1;
          if (bit == 0) {
            ++maskByte;
            bit = 128;
          }
        } else {
          bit <<= 1;
          if (bit == 256) {
            --maskByte;
            bit = 1;
          }
        }
      }
      ditherer.NextRow();
    }
    writer.CommitToBitmap();
  }
  if (found) maskBitmap_ = mask->MakeBitmap();
  return bitmap;
}

// ---- painting ----

TRect TGIFSubImage::FrameRectIn(const TRect& rect) const {
  const TGIFImage* image = OwnerImage();
  const int screenWidth = image != nullptr ? image->Width() : ImageLeftPosition() + ImageWidth();
  const int screenHeight = image != nullptr ? image->Height() : ImageTopPosition() + ImageHeight();
  const int width = rect.Width();
  const int height = rect.Height();
  return Rect(rect.Left + MulDiv(ImageLeftPosition(), width, screenWidth),
              rect.Top + MulDiv(ImageTopPosition(), height, screenHeight),
              rect.Left + MulDiv(ImageLeftPosition() + ImageWidth(), width, screenWidth),
              rect.Top + MulDiv(ImageTopPosition() + ImageHeight(), height, screenHeight));
}

void TGIFSubImage::DrawScaled(TCanvas& canvas, const TRect& rect, bool tile, bool transparent) {
  PaintTo(canvas, tile ? rect : FrameRectIn(rect), tile, transparent);
}

void TGIFSubImage::PaintTo(TCanvas& canvas, const TRect& rect, bool tile, bool transparent) {
  const bool masked = transparent && isTransparent_ && MaskAvailable();
  TBitmap* bitmap = FrameBitmap();
  if (bitmap == nullptr || bitmap->Empty()) return;
  const TBitmap* mask = masked ? maskBitmap_.get() : nullptr;
  // A mask that does not match the bitmap (one imported at another size) cannot be used.
  if (mask != nullptr && (mask->Width() != bitmap->Width() || mask->Height() != bitmap->Height())) {
    mask = nullptr;
  }
  const TRect whole = Rect(0, 0, bitmap->Width(), bitmap->Height());
  const auto paint = [&](const TRect& target) {
    if (mask != nullptr) {
      // Destination pixels under mask bit 1 stay; all others take the stretched frame.
      MaskedStretchBlit(canvas.Bitmap(), target, *bitmap, whole, *mask);
    } else {
      canvas.StretchDraw(target, *bitmap);
    }
  };
  if (!tile) {
    paint(rect);
  } else {
    // The frame at its own offset inside every screen-sized cell of rect, unscaled.
    const TGIFImage* image = OwnerImage();
    const int screenWidth = image != nullptr ? image->Width() : 0;
    const int screenHeight = image != nullptr ? image->Height() : 0;
    for (int top = rect.Top + ImageTopPosition(); top < rect.Bottom; top += screenHeight) {
      for (int left = rect.Left + ImageLeftPosition(); left < rect.Right; left += screenWidth) {
        paint(Rect(left, top, left + ImageWidth(), top + ImageHeight()));
        if (screenWidth <= 0) break;  // a screen without width has one column
      }
      if (screenHeight <= 0) break;
    }
  }
  if (mask != nullptr) canvas.Bitmap().Changed();
}

}  // namespace zazav
