// Making a frame from a platform bitmap: indexed bitmaps keep their colour tables and indices;
// true-colour bitmaps are reduced first; transparent bitmaps get a transparent colour.
#include <algorithm>
#include <cstring>
#include <exception>

#include "colorreduce/dib.h"
#include "colorreduce/reduce.h"
#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/canvas.h"
#include "platform/muldiv.h"

namespace zazav {

namespace {

// Progress is reported on rows 0, 32, 64 and so on, not on every row.
constexpr int kProgressRowStep = 32;

}  // namespace

// The percentage is row × 100 / ImageHeight through MulDiv: row 64 of a 256-row frame reports 25.
// Frames without an owner image report nothing.
void TGIFSubImage::ConvertProgress(int row) {
  if (row % kProgressRowStep != 0 || OwnerImage() == nullptr) return;
  OwnerImage()->Progress(this, TProgressStage::psRunning, MulDiv(row, 100, ImageHeight()), false,
                         TRect{}, "Converting...");
}

// An empty source leaves the frame cleared. Indexed sources are copied into the cached bitmap
// unchanged. Other formats are reduced with the owner's import settings, or the process-wide
// defaults when there is no owner. The cached bitmap's format then chooses the import routine.
void TGIFSubImage::ImportBitmap(const TBitmap& constSource) {
  // Reducing a true-colour source converts the source itself to 24 bits.
  TBitmap& source = const_cast<TBitmap&>(constSource);
  ClearFrame();
  if (source.Empty()) return;
  SetImageWidth(source.Width());
  SetImageHeight(source.Height());

  TGIFImage* image = OwnerImage();
  const TPixelFormat sourceFormat = source.PixelFormat();
  if (sourceFormat == TPixelFormat::pf1bit || sourceFormat == TPixelFormat::pf4bit ||
      sourceFormat == TPixelFormat::pf8bit) {
    NewCachedBitmap().Assign(&source);
  } else {
    const TPaletteReduction reduction =
        image != nullptr ? image->ImportReduction() : GIFDefaultReduction;
    const TDitherKind dither = image != nullptr ? image->ImportDither() : GIFDefaultDither;
    const int bits = image != nullptr ? image->ImportReductionBits() : GIFDefaultReductionBits;
    // The reduced bitmap replaces the cached one; the old one goes through DropCachedBitmap first.
    std::unique_ptr<TBitmap> reduced = ReduceBitmapColors(source, reduction, dither, bits, nullptr);
    DropCachedBitmap();
    cachedBitmap_ = std::move(reduced);
  }
  // The placement above gave a zero-filled buffer of the right size already.
  if (pixels_ == nullptr || pixelDataSize_ != ImageWidth() * ImageHeight()) AllocatePixels();

  if (image != nullptr) {
    image->Progress(this, TProgressStage::psStarting, 0, false, TRect{}, "Converting...");
  }
  // Reports psEnding on every exit. If an exception is already unwinding (more uncaught exceptions
  // than at construction), the percentage is 0 and a failure of Progress itself is swallowed, so
  // it never replaces the exception in flight. On normal exit the percentage is 100 and Progress
  // may throw.
  struct TEnd {
    TGIFSubImage& frame;
    int exceptions = std::uncaught_exceptions();
    ~TEnd() noexcept(false) {
      TGIFImage* owner = frame.OwnerImage();
      if (owner == nullptr) return;
      const bool failing = std::uncaught_exceptions() > exceptions;
      try {
        owner->Progress(&frame, TProgressStage::psEnding, failing ? 0 : 100,
                        owner->PaletteModified(), TRect{}, "Converting...");
      } catch (...) {
        if (!failing) throw;
      }
    }
  } end{*this};

  TBitmap& bitmap = *cachedBitmap_;
  switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf1bit:
      ImportIndexedPacked(bitmap, 1);
      break;
    case TPixelFormat::pf4bit:
      ImportIndexedPacked(bitmap, 4);
      break;
    case TPixelFormat::pf8bit:
      ImportIndexed8(bitmap);
      break;
    default:
      ImportTrueColor(bitmap);
      break;
  }
  // Transparency comes from the source's mask, not from the cached copy.
  if (source.Transparent()) ApplyMaskHandle(source.MaskHandle());
}

// Only the overlap of frame and bitmap is copied, with destination rows ImageWidth apart. A
// 100-wide frame fed from an 80-wide reader fills 80 pixels per row and leaves the rest as they
// were.
template <class Reader, class Convert>
void TGIFSubImage::ImportRows(Reader& reader, Convert convert) {
  const int width = std::min(ImageWidth(), reader.Width());
  const int height = std::min(ImageHeight(), reader.Height());
  for (int y = 0; y < height; ++y) {
    ConvertProgress(y);
    convert(reader.RowAt(y), pixels_.get() + static_cast<size_t>(y) * ImageWidth(), width);
  }
}

// With bits = 4 there are 2 pixels per byte and the mask is 0xF. At x = 3 the shift is 8 − 4 × 2 =
// 0, taking the low nibble of in[1]. With bits = 1, x = 0 shifts by 7.
void TGIFSubImage::ImportIndexedPacked(TBitmap& bitmap, int bits) {
  TDIBReader reader(bitmap, bits == 1 ? TPixelFormat::pf1bit : TPixelFormat::pf4bit);
  localColorMap_->LoadFromPalette(bitmap.Palette());
  // Pixels are packed from the high bits of each byte down.
  const int perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  ImportRows(reader, [&](const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x) {
      const int shift = 8 - bits * (x % perByte + 1);
      out[x] = static_cast<uint8_t>((in[x / perByte] >> shift) & mask);
    }
  });
}

// A DIB-backed bitmap's colour table is read from its canvas, any other from its palette. Rows are
// copied byte for byte.
void TGIFSubImage::ImportIndexed8(TBitmap& bitmap) {
  TDIBReader reader(bitmap, TPixelFormat::pf8bit);
  if (bitmap.HandleType() == TBitmapHandleType::bmDIB) {
    localColorMap_->LoadFromDeviceContext(bitmap.Canvas());
  } else {
    localColorMap_->LoadFromPalette(bitmap.Palette());
  }
  ImportRows(reader, [](const uint8_t* in, uint8_t* out, int width) {
    std::memcpy(out, in, static_cast<size_t>(width));
  });
}

// Rows arrive as blue, green, red triples. The eight slots form a ring searched backwards from the
// last hit, stopping at the first unused slot. A miss asks the colour map and stores the result in
// the slot after current, overwriting whatever was there.
void TGIFSubImage::ImportTrueColor(TBitmap& bitmap) {
  TDIBReader reader(bitmap, TPixelFormat::pf24bit);
  // The last colours met, with their indices: runs and repeats skip the table search.
  struct TSlot {
    TColor Color = 0;
    int Index = -1;
  };
  TSlot slots[8];
  int current = 0;
  ImportRows(reader, [&](const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x, in += 3) {
      const TColor color = RGBColor(in[2], in[1], in[0]);
      int index = -1;
      for (int k = 0, s = current; k < 8; ++k, s = (s + 7) & 7) {
        if (slots[s].Index < 0) break;
        if (slots[s].Color == color) {
          index = slots[s].Index;
          current = s;
          break;
        }
      }
      if (index < 0) {
        index = localColorMap_->FindOrAppendColor(color);
        current = (current + 1) & 7;
        slots[current] = TSlot{color, index};
      }
      out[x] = static_cast<uint8_t>(index);
    }
  });
}

void TGIFSubImage::ApplyMaskHandle(const std::shared_ptr<TBitmap>& mask) {
  if (mask == nullptr) return;
  // The reader converts what it reads; the owner's mask stays as it is.
  TBitmap copy;
  copy.Assign(mask.get());
  ApplyMask(copy);
}

// An empty table, or one already at kMaxColors, leaves the frame without transparency. Otherwise
// black is appended as the transparent entry. Every nonzero mask byte marks its pixel with that
// index. If no pixel was marked, the entry is removed again. Otherwise a graphic control extension
// naming it is appended to the frame's extensions.
void TGIFSubImage::ApplyMask(TBitmap& mask) {
  localColorMap_->SortByUse();
  const int count = localColorMap_->Count();
  if (count == 0 || count == TGIFColorMap::kMaxColors) return;
  const int transparent = localColorMap_->AppendColor(clBlack);
  bool changed = false;
  {
    TDIBReader reader(mask, TPixelFormat::pf8bit);
    const int width = std::min(ImageWidth(), reader.Width());
    const int height = std::min(ImageHeight(), reader.Height());
    if (pixels_ != nullptr) {
      for (int y = 0; y < height; ++y) {
        const uint8_t* in = reader.RowAt(y);
        uint8_t* out = pixels_.get() + static_cast<size_t>(y) * ImageWidth();
        for (int x = 0; x < width; ++x) {
          if (in[x] != 0) {
            out[x] = static_cast<uint8_t>(transparent);
            changed = true;
          }
        }
      }
    }
  }
  if (!changed) {
    localColorMap_->RemoveColor(transparent);
    return;
  }
  auto gce = std::make_unique<TGIFGraphicControlExtension>(this);
  gce->SetTransparentColorFlag(true);
  gce->SetTransparentColorIndex(static_cast<uint8_t>(transparent));
  extensions_->Append(std::move(gce));
}

}  // namespace zazav
