// One frame of a GIF: Image Descriptor, local colour table, pixel indices, extensions and caches,
// and its making from platform graphics.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "gif/color_map.h"
#include "gif/gif_item.h"
#include "gif/gif_writer.h"
#include "platform/bitmap.h"
#include "platform/geometry.h"

namespace zazav {

class TGIFGraphicControlExtension;
class TGIFExtension;

// Largest frame accepted: more pixels fail with "Image dimensions too large" before anything is
// allocated.
inline constexpr int64_t kMaxFramePixels = 100'000'000;

// The GIF89a Image Descriptor, 10 bytes on the stream.
struct TGIFImageDescriptor {
  static constexpr int kSize = 10;
  uint8_t ImageSeparator = kImageSeparator;
  uint16_t ImageLeftPosition = 0;
  uint16_t ImageTopPosition = 0;
  uint16_t ImageWidth = 0;
  uint16_t ImageHeight = 0;
  uint8_t PackedFields = 0;

  static TGIFImageDescriptor Load(const uint8_t* bytes);
};

class TGIFSubImage : public TGIFItem {
 public:
  explicit TGIFSubImage(TGIFImage* owner);
  ~TGIFSubImage() override;
  std::string ClassName() const override { return "TGIFSubImage"; }

  // --- descriptor and placement ---
  const TGIFImageDescriptor& Descriptor() const { return descriptor_; }
  int ImageLeftPosition() const { return descriptor_.ImageLeftPosition; }
  int ImageTopPosition() const { return descriptor_.ImageTopPosition; }
  int ImageWidth() const { return descriptor_.ImageWidth; }
  int ImageHeight() const { return descriptor_.ImageHeight; }
  // Stores the placement; a new size replaces the pixels (zero-filled) and drops the caches; the
  // owner's logical screen grows to contain the frame (with warnings when it was not 0 wide/high).
  void SetPlacement(int left, int top, int width, int height);
  void SetImageLeftPosition(int value);
  void SetImageTopPosition(int value);
  void SetImageWidth(int value);
  void SetImageHeight(int value);
  TRect PlacementRect() const;
  bool IsInterlaced() const { return (descriptor_.PackedFields & kInterlaceFlag) != 0; }
  // Sets or clears the Interlace Flag (kept on writing only without a local colour table).
  void SetInterlaced(bool value);

  // --- pixels: one colour index per byte, rows top to bottom without gaps ---
  bool IsEmpty() const;
  uint8_t* PixelData() { return pixels_.get(); }
  const uint8_t* PixelData() const { return pixels_.get(); }
  int PixelDataSize() const { return pixelDataSize_; }
  // Replaces the pixels with a zero-filled buffer of ImageWidth × ImageHeight bytes (none for 0).
  void AllocatePixels();
  // AllocatePixels when there is no buffer; "Image is empty" for a frame of size 0.
  void EnsurePixels();
  void FreePixels();
  uint8_t* PixelRow(int y);
  uint8_t PixelAt(int x, int y);

  // --- colours, extensions, transparency ---
  TGIFLocalColorMap& LocalColorMap() { return *localColorMap_; }
  const TGIFLocalColorMap& LocalColorMap() const { return *localColorMap_; }
  // The local map when it has entries, else the image's global map when that has entries, else
  // the (empty) local map.
  TGIFColorMap& EffectiveColorMap();
  TGIFExtensionList& Extensions() { return *extensions_; }
  const TGIFExtensionList& Extensions() const { return *extensions_; }
  TGIFExtension* ExtensionAt(int index) const;
  bool IsTransparent() const { return isTransparent_; }
  TGIFGraphicControlExtension* ControlExtension() const { return controlExtension_; }
  // The transparent index when the frame is transparent and has a control extension, else -1.
  int TransparentIndex() const;

  int IndexBits() const { return localColorMap_->IndexBits(); }
  int ResolutionBits() const { return IndexBits() - 1; }
  // 2 with a sorted local table or any extension, else 1.
  int RequiredVersion() const override;
  // Rebuilds the descriptor's packed byte for writing.
  void PrepareForWrite();
  // PrepareForWrite, then the descriptor and local table as the writer takes them.
  TGIFFrameLayout LayoutForWrite();

  // Frees extensions, colours and pixels; the size becomes 0 × 0 (left and top stay).
  void ClearFrame();

  // --- caches ---
  bool HasCachedBitmap() const { return cachedBitmap_ != nullptr; }
  TBitmap* CachedBitmap() const { return cachedBitmap_.get(); }
  // Drops the cached bitmap and makes a new empty one.
  TBitmap& NewCachedBitmap();
  void DropCachedBitmap() { cachedBitmap_.reset(); }
  // Hands a rendered bitmap (and its mask, when one was made) to the frame.
  void SetCachedBitmap(std::unique_ptr<TBitmap> bitmap) { cachedBitmap_ = std::move(bitmap); }
  const std::shared_ptr<TBitmap>& MaskBitmap() const { return maskBitmap_; }
  void SetMaskBitmap(std::shared_ptr<TBitmap> mask) { maskBitmap_ = std::move(mask); }
  bool MaskStale() const { return maskStale_; }
  void SetMaskStale(bool value) { maskStale_ = value; }
  void DropMask();
  // Whether a transparency mask exists; renders the frame first when the mask is stale and the
  // frame is transparent.
  bool MaskAvailable();
  // The frame as a bitmap, owned by the frame: the cached one (imported or rendered), else the
  // pixels rendered now ("Rendering..." progress) and cached, with the mask of a transparent
  // frame built on the way. nullptr for an empty frame, or when a progress handler cancelled with
  // EAbort (the next call renders again).
  TBitmap* FrameBitmap();
  // The palette the frame draws with (see the caches above); owned by whoever it comes from.
  HPALETTE PaletteHandle();
  void SetPaletteHandle(HPALETTE palette);

  // --- painting ---
  // The frame's rectangle scaled into rect, where rect stands for the whole logical screen.
  TRect FrameRectIn(const TRect& rect) const;
  // Draws the frame as part of the whole image shown in rect: placed with FrameRectIn, or tiled.
  void DrawScaled(TCanvas& canvas, const TRect& rect, bool tile, bool transparent);
  // Paints FrameBitmap stretched into rect, or unscaled at the frame's offset in every
  // screen-sized cell of rect (tile); through the mask when transparent and a mask exists (pixels
  // under mask bit 1 keep the canvas's colour).
  void PaintTo(TCanvas& canvas, const TRect& rect, bool tile, bool transparent);

  // --- copying and import ---
  // A bitmap destination receives a copy of FrameBitmap.
  void AssignTo(TPersistent* dest) const override {
    DispatchAssignTo(*this, dest, &TGIFSubImage::FrameBitmap);
  }
  // From another frame (copy), a bitmap (import), any other graphic (through a bitmap), a
  // picture's graphic, or nullptr (clear).
  void Assign(const TPersistent* source) override;
  // Makes the masked pixels (non-zero mask bytes) one new transparent colour.
  void ApplyMask(TBitmap& mask);
  // ApplyMask with a mask owned elsewhere; the mask itself is left unchanged.
  void ApplyMaskHandle(const std::shared_ptr<TBitmap>& mask);

  // --- stream ---
  // Extensions, then (unless empty) descriptor, local table and image data.
  void WriteTo(TStream& stream) override;
  // The same through a writer of the whole stream.
  void WriteTo(TGIFWriter& writer);
  void ReadFrom(TStream& stream) override;
  void WriteImageData(TStream& stream);
  void ReadImageData(TStream& stream);

 private:
  friend class TGIFGraphicControlExtension;

  // The index bits and coder the frame's pixels are written with.
  int WriteBits() const;
  TGIFEncoding WriteEncoding() const;
  void CopyFrom(const TGIFSubImage& source);
  // Assign from anything but a frame or nullptr: import or conversion.
  void AssignOther(const TPersistent* source);
  void ImportBitmap(const TBitmap& source);
  void ImportGraphic(const TGraphic& source);
  // 1- or 4-bit pixels (bits), with the bitmap's palette as the local colour table.
  void ImportIndexedPacked(TBitmap& bitmap, int bits);
  void ImportIndexed8(TBitmap& bitmap);
  void ImportTrueColor(TBitmap& bitmap);
  // Calls convert(in, out, width) for each row the frame and the reader's bitmap share, top to
  // bottom, with the conversion's progress: in is the reader's row, out the frame's, width the
  // pixels they share.
  template <class Reader, class Convert>
  void ImportRows(Reader& reader, Convert convert);
  void ConvertProgress(int row);
  // Rendering of the pixels: 8-bit indices with the frame's palette, or Floyd–Steinberg onto the
  // 216-colour cube. Both build the mask when it is stale and the frame is transparent.
  std::unique_ptr<TBitmap> RenderPlain();
  std::unique_ptr<TBitmap> RenderDithered();
  void RenderProgress(TProgressStage stage, int percent);
  void ReleaseAll();

  TGIFImageDescriptor descriptor_;
  std::unique_ptr<TGIFLocalColorMap> localColorMap_;
  std::unique_ptr<uint8_t[]> pixels_;
  int pixelDataSize_ = 0;
  std::unique_ptr<TGIFExtensionList> extensions_;
  bool isTransparent_ = false;
  TGIFGraphicControlExtension* controlExtension_ = nullptr;
  std::unique_ptr<TBitmap> cachedBitmap_;
  std::shared_ptr<TBitmap> maskBitmap_;
  bool maskStale_ = true;
  HPALETTE cachedPalette_;
};

// Draws graphic onto bitmap at its own size over 24 bits per pixel.
void RenderToBitmap(TBitmap& bitmap, TGraphic& graphic);

}  // namespace zazav
