/*
 * Holds one GIF frame: its Image Descriptor, its place on the owner's logical screen, an 8-bit
 * index buffer of width × height bytes, a local colour map, its extension list and cached bitmap,
 * mask and palette. Every position and size setter goes through SetPlacement, which reallocates
 * the pixels when the size changes and grows the owner's screen to fit the frame. ReadFrom reads
 * the extensions, then the descriptor, an optional local colour table and the image data. WriteTo
 * writes the extensions and, for a non-empty frame, the layout from LayoutForWrite. The cached
 * bitmap and mask are dropped whenever the pixels or the palette change.
 */
#include "gif/gif_subimage.h"

#include <algorithm>
#include <cstring>

#include "colorreduce/reduce.h"
#include "gif/codec/gif_error.h"
#include "gif/codec/gif_stream.h"
#include "gif/codec/image_data.h"
#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"

namespace zazav {

// ---- TGIFImageDescriptor ----

TGIFImageDescriptor TGIFImageDescriptor::Load(const uint8_t* bytes) {
  // Needs kSize bytes; the fields are little-endian, so bytes[1]=0x34 and bytes[2]=0x12 give a
  // left position of 0x1234.
  TGIFImageDescriptor d;
  d.ImageSeparator = bytes[0];
  d.ImageLeftPosition = static_cast<uint16_t>(bytes[1] | (bytes[2] << 8));
  d.ImageTopPosition = static_cast<uint16_t>(bytes[3] | (bytes[4] << 8));
  d.ImageWidth = static_cast<uint16_t>(bytes[5] | (bytes[6] << 8));
  d.ImageHeight = static_cast<uint16_t>(bytes[7] | (bytes[8] << 8));
  d.PackedFields = bytes[9];
  return d;
}

// ---- construction ----

TGIFSubImage::TGIFSubImage(TGIFImage* owner)
    : TGIFItem(owner),
      localColorMap_(std::make_unique<TGIFLocalColorMap>(this)),
      extensions_(std::make_unique<TGIFExtensionList>(owner, this)) {}

TGIFSubImage::~TGIFSubImage() {
  ReleaseAll();
}

// Frees everything without touching the owner's logical screen.
void TGIFSubImage::ReleaseAll() {
  // Unlike ClearFrame this never calls the size setters, so SetPlacement cannot grow the owner's
  // screen or report warnings while the frame is being destroyed.
  extensions_->ClearItems();
  localColorMap_->ClearEntries();
  FreePixels();
  isTransparent_ = false;
  controlExtension_ = nullptr;
  cachedBitmap_.reset();
  maskBitmap_.reset();
  extensions_.reset();
  localColorMap_.reset();
  cachedPalette_ = nullptr;
}

void TGIFSubImage::ClearFrame() {
  extensions_->ClearItems();
  localColorMap_->ClearEntries();
  FreePixels();
  // Each zero size goes through SetPlacement, which frees the pixels; AllocatePixels then leaves
  // pixels_ null for a size of 0.
  SetImageHeight(0);
  SetImageWidth(0);
  isTransparent_ = false;
  controlExtension_ = nullptr;
  DropCachedBitmap();
  DropMask();
}

// ---- placement ----

void TGIFSubImage::SetPlacement(int left, int top, int width, int height) {
  // Clamps to the descriptor's 16-bit range: -5 becomes 0 and 70000 becomes 65535.
  const auto clamp16 = [](int v) { return static_cast<uint16_t>(std::clamp(v, 0, 65535)); };
  const bool sizeChanged = width != ImageWidth() || height != ImageHeight();
  // The limit is checked before the descriptor changes, so a rejected size leaves the frame as it
  // was.
  if (sizeChanged && static_cast<int64_t>(clamp16(width)) * clamp16(height) > kMaxFramePixels) {
    RaiseGIFError("Image dimensions too large");
  }
  descriptor_.ImageLeftPosition = clamp16(left);
  descriptor_.ImageTopPosition = clamp16(top);
  descriptor_.ImageWidth = clamp16(width);
  descriptor_.ImageHeight = clamp16(height);
  // A new size discards the old pixel contents; the new buffer comes back zero-filled from
  // make_unique.
  if (sizeChanged) {
    DropCachedBitmap();
    DropMask();
    FreePixels();
    AllocatePixels();
  }
  TGIFImage* image = OwnerImage();
  if (image == nullptr) return;
  // Computed as int, so right and bottom can go past 65535.
  const int right = ImageLeftPosition() + ImageWidth();
  const int bottom = ImageTopPosition() + ImageHeight();
  bool warned = false;
  int screenWidth = image->Width();
  int screenHeight = image->Height();
  // A screen of width 0 grows without a warning. For example, a 100×80 screen with a frame at left
  // 90 and width 20 gives right 110: it warns, then grows the screen to 110×80.
  if (screenWidth < right) {
    if (screenWidth >= 1) {
      ReportWarning(kGIFWarningSeverity, "Image width too small for contained frames");
      warned = true;
    }
    screenWidth = right;
  }
  if (screenHeight < bottom) {
    if (screenHeight > 0) {
      ReportWarning(kGIFWarningSeverity, "Image height too small for contained frames");
      warned = true;
    }
    screenHeight = bottom;
  }
  // The screen only ever grows here and is never shrunk.
  if (screenWidth != image->Width() || screenHeight != image->Height()) {
    image->GrowScreen(screenWidth, screenHeight);
  }
  if (warned) ReportWarning(kGIFWarningSeverity, "Image exceeds Logical Screen size");
}

void TGIFSubImage::SetImageLeftPosition(int value) {
  SetPlacement(value, ImageTopPosition(), ImageWidth(), ImageHeight());
}
void TGIFSubImage::SetImageTopPosition(int value) {
  SetPlacement(ImageLeftPosition(), value, ImageWidth(), ImageHeight());
}
void TGIFSubImage::SetImageWidth(int value) {
  SetPlacement(ImageLeftPosition(), ImageTopPosition(), value, ImageHeight());
}
void TGIFSubImage::SetImageHeight(int value) {
  SetPlacement(ImageLeftPosition(), ImageTopPosition(), ImageWidth(), value);
}

TRect TGIFSubImage::PlacementRect() const {
  return Rect(ImageLeftPosition(), ImageTopPosition(), ImageLeftPosition() + ImageWidth(),
              ImageTopPosition() + ImageHeight());
}

// Only the flag changes; the pixel buffer is not reordered.
void TGIFSubImage::SetInterlaced(bool value) {
  descriptor_.PackedFields =
      static_cast<uint8_t>(value ? descriptor_.PackedFields | kInterlaceFlag
                                 : descriptor_.PackedFields & ~kInterlaceFlag);
}

// ---- pixels ----

bool TGIFSubImage::IsEmpty() const {
  // The frame is empty when any one of these holds: no buffer, a size of 0, a width of 0 or a
  // height of 0.
  return !(pixels_ != nullptr && pixelDataSize_ != 0 && ImageWidth() != 0 && ImageHeight() != 0);
}

void TGIFSubImage::AllocatePixels() {
  FreePixels();
  // The product is taken in 64 bits and checked before allocating. FreePixels has already run, so
  // a frame that fails the check is left with no pixels.
  const int64_t size = static_cast<int64_t>(ImageHeight()) * ImageWidth();
  if (size > kMaxFramePixels) RaiseGIFError("Image dimensions too large");
  if (size != 0) pixels_ = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
  pixelDataSize_ = static_cast<int>(size);
}

void TGIFSubImage::EnsurePixels() {
  if (pixels_ == nullptr) AllocatePixels();
  // Allocates lazily, then raises when the dimensions make an empty buffer.
  if (pixelDataSize_ == 0) RaiseGIFError("Image is empty");
}

void TGIFSubImage::FreePixels() {
  pixels_.reset();
  pixelDataSize_ = 0;
}

uint8_t* TGIFSubImage::PixelRow(int y) {
  // The row is checked before any allocation; the row offset is y × width, computed in size_t.
  if (y < 0 || y >= ImageHeight()) RaiseGIFError("Invalid pixel coordinates");
  EnsurePixels();
  return pixels_.get() + static_cast<size_t>(y) * static_cast<size_t>(ImageWidth());
}

uint8_t TGIFSubImage::PixelAt(int x, int y) {
  if (x < 0 || x >= ImageWidth()) RaiseGIFError("Invalid pixel coordinates");
  return PixelRow(y)[x];
}

// ---- colours and extensions ----

TGIFColorMap& TGIFSubImage::EffectiveColorMap() {
  // Order: the local map, then the owner's screen map, then the empty local map. A reference is
  // returned in every case.
  if (localColorMap_->Count() > 0) return *localColorMap_;
  if (OwnerImage() != nullptr && OwnerImage()->ScreenColorMap().Count() > 0) {
    return OwnerImage()->ScreenColorMap();
  }
  return *localColorMap_;
}

TGIFExtension* TGIFSubImage::ExtensionAt(int index) const {
  return extensions_->ExtensionAt(index);
}

int TGIFSubImage::TransparentIndex() const {
  // Returns -1 unless the frame is transparent and has a control extension.
  return isTransparent_ && controlExtension_ != nullptr ? controlExtension_->TransparentColorIndex()
                                                        : -1;
}

int TGIFSubImage::RequiredVersion() const {
  // A sorted local map needs the sort flag, so it forces version 2. The loop stops as soon as an
  // extension needs 2.
  if (localColorMap_->Sorted()) return 2;
  int version = 1;
  for (int i = 0; i < extensions_->Count() && version < 2; ++i) {
    version = std::max(version, extensions_->ItemAt(i)->RequiredVersion());
  }
  return version;
}

void TGIFSubImage::PrepareForWrite() {
  // A descriptor read behind a damaged block may carry another first byte; written, it is always
  // an Image Descriptor.
  descriptor_.ImageSeparator = kImageSeparator;
  uint8_t& packed = descriptor_.PackedFields;
  if (localColorMap_->Count() > 0) {
    packed = kLocalColorTableFlag;
    if (localColorMap_->Sorted()) packed |= kLocalSortFlag;
    // The size field holds bits − 1: 8 index bits store 7, which reads back as 1 << (7+1) = 256
    // entries.
    packed |= static_cast<uint8_t>((localColorMap_->IndexBits() - 1) & kLocalColorTableSizeMask);
  } else {
    // With no local table, only the interlace and reserved bits are kept; the table flag, sort
    // flag and size field are cleared.
    packed &= kInterlaceFlag | kDescriptorReservedMask;
  }
}

TGIFFrameLayout TGIFSubImage::LayoutForWrite() {
  PrepareForWrite();
  const uint8_t packed = descriptor_.PackedFields;
  TGIFFrameLayout layout;
  layout.Left = descriptor_.ImageLeftPosition;
  layout.Top = descriptor_.ImageTopPosition;
  layout.Width = descriptor_.ImageWidth;
  layout.Height = descriptor_.ImageHeight;
  layout.Interlaced = (packed & kInterlaceFlag) != 0;
  // After PrepareForWrite this flag is set just when the local map has entries.
  if (packed & kLocalColorTableFlag) {
    layout.LocalColors.assign(localColorMap_->Data(),
                              localColorMap_->Data() + localColorMap_->Count());
    layout.LocalSorted = (packed & kLocalSortFlag) != 0;
  }
  layout.SizeBits = packed & kLocalColorTableSizeMask;
  layout.ReservedBits = packed & kDescriptorReservedMask;
  return layout;
}

// ---- caches ----

TBitmap& TGIFSubImage::NewCachedBitmap() {
  DropCachedBitmap();
  cachedBitmap_ = std::make_unique<TBitmap>();
  return *cachedBitmap_;
}

void TGIFSubImage::DropMask() {
  maskBitmap_.reset();
  maskStale_ = true;
}

bool TGIFSubImage::MaskAvailable() {
  // The mask is made as a side effect of FrameBitmap, so it is rebuilt only when it is stale and
  // the frame is transparent.
  if (maskStale_ && isTransparent_) {
    DropCachedBitmap();
    FrameBitmap();
  }
  return maskBitmap_ != nullptr;
}

HPALETTE TGIFSubImage::PaletteHandle() {
  // Order: the cached bitmap's palette, the cached handle, the colour cube when the owner dithers,
  // the local map's palette, then the owner's palette. The cube and local results are kept in
  // cachedPalette_.
  if (cachedBitmap_ != nullptr && cachedBitmap_->Palette() != nullptr) {
    return cachedBitmap_->Palette();
  }
  if (cachedPalette_ != nullptr) return cachedPalette_;
  if (OwnerImage() != nullptr && OwnerImage()->UsesDither()) {
    cachedPalette_ = ColorCubePalette();
    return cachedPalette_;
  }
  if (localColorMap_->Count() > 0) {
    cachedPalette_ = localColorMap_->CreatePaletteHandle();
    return cachedPalette_;
  }
  return OwnerImage() != nullptr ? OwnerImage()->GetPalette() : nullptr;
}

void TGIFSubImage::SetPaletteHandle(HPALETTE palette) {
  // Only when the palette really changed is the bitmap dropped and the owner marked modified and
  // notified.
  if (ReplaceCachedPalette(cachedPalette_, cachedBitmap_.get(), std::move(palette))) {
    DropCachedBitmap();
    if (OwnerImage() != nullptr) {
      OwnerImage()->SetPaletteModified(true);
      OwnerImage()->Changed(this);
    }
  }
}

// ---- copying ----

void TGIFSubImage::Assign(const TPersistent* source) {
  DispatchAssign(*this, source, &TGIFSubImage::ClearFrame, &TGIFSubImage::CopyFrom,
                 &TGIFSubImage::AssignOther);
}

void TGIFSubImage::AssignOther(const TPersistent* source) {
  // A TBitmap goes straight to ImportBitmap and other graphics to ImportGraphic; a TPicture is
  // assigned again through its contained graphic.
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
    ImportBitmap(*bitmap);
    return;
  }
  if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
    ImportGraphic(*graphic);
    return;
  }
  if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
    Assign(picture->Graphic());
    return;
  }
  TGIFItem::Assign(source);
}

void TGIFSubImage::CopyFrom(const TGIFSubImage& source) {
  ClearFrame();
  // The descriptor, transparency, pixels and local map are copied only from a non-empty source.
  // The descriptor is set directly, bypassing SetPlacement, so the owner's screen is not grown.
  const bool hasImage = !source.IsEmpty();
  if (hasImage) {
    descriptor_ = source.descriptor_;
    isTransparent_ = source.isTransparent_;
    AllocatePixels();
    // AllocatePixels sizes the buffer from the copied descriptor; the min keeps the copy within
    // both buffers.
    std::memcpy(pixels_.get(), source.pixels_.get(),
                static_cast<size_t>(std::min(pixelDataSize_, source.pixelDataSize_)));
    localColorMap_->Assign(source.localColorMap_.get());
  }
  // The extensions of a frame without an image (such as blocks after the last image) are copied
  // too, so that a copied image keeps them.
  if (!source.extensions_->Empty()) {
    // The extensions are copied by writing them to a memory stream and reading them back, which
    // gives this frame extension objects of its own.
    TMemoryStream stream;
    source.extensions_->WriteTo(stream);
    stream.SetPosition(0);
    extensions_->ReadFrom(stream);
  }
  if (hasImage && source.cachedBitmap_ != nullptr) {
    NewCachedBitmap().Assign(source.cachedBitmap_.get());
  }
}

void RenderToBitmap(TBitmap& bitmap, TGraphic& graphic) {
  // Gives a 24-bit bitmap of the graphic's size, drawn at the origin.
  bitmap.SetSize(graphic.Width(), graphic.Height());
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.Canvas().Draw(0, 0, graphic);
}

void TGIFSubImage::ImportGraphic(const TGraphic& source) {
  ClearFrame();
  // An empty source leaves the frame cleared.
  if (source.Empty()) return;
  // Icons and metafiles (which would be rendered first and then masked) have no counterpart here:
  // every graphic is first copied by a bitmap and rendered onto one when it cannot be copied.
  TBitmap bitmap;
  try {
    // Only an EConvertError switches to rendering; any other exception propagates.
    bitmap.Assign(&source);
  } catch (const EConvertError&) {
    RenderToBitmap(bitmap, const_cast<TGraphic&>(source));
  }
  ImportBitmap(bitmap);
}

// ---- stream ----

int TGIFSubImage::WriteBits() const {
  // The local map's bits, else the owner's, else 0 when there is no owner.
  if (localColorMap_->Count() > 0) return localColorMap_->IndexBits();
  return OwnerImage() != nullptr ? OwnerImage()->IndexBits() : 0;
}

TGIFEncoding TGIFSubImage::WriteEncoding() const {
  return OwnerImage() != nullptr ? OwnerImage()->Encoding() : TGIFEncoding::enLZW;
}

void TGIFSubImage::WriteTo(TStream& stream) {
  // Extensions are written even for an empty frame, so a frame holding only extensions is still
  // written out.
  extensions_->WriteTo(stream);
  if (IsEmpty()) return;
  WriteGIFImage(stream, LayoutForWrite(), pixels_.get(), WriteBits(), WriteEncoding());
}

void TGIFSubImage::WriteTo(TGIFWriter& writer) {
  for (int i = 0; i < extensions_->Count(); ++i) {
    TGIFExtension* extension = extensions_->ExtensionAt(i);
    writer.WriteExtension(extension->ExtensionLabel(), extension->Body());
  }
  if (IsEmpty()) return;
  writer.WriteImage(LayoutForWrite(), pixels_.get(), WriteBits(), WriteEncoding());
}

void TGIFSubImage::ReadFrom(TStream& stream) {
  ClearFrame();
  extensions_->ReadFrom(stream);
  uint8_t b = 0;
  // When the stream ends after the extensions, the frame holds only those extensions.
  if (!ReadByte(stream, b)) return;
  // The peeked byte is put back so that ReadExact reads the whole descriptor, separator included.
  stream.Seek(-1, TSeekOrigin::soCurrent);
  if (b == kGIFTrailer || b == 0) return;
  uint8_t bytes[TGIFImageDescriptor::kSize];
  ReadExact(stream, bytes, sizeof bytes);
  descriptor_ = TGIFImageDescriptor::Load(bytes);
  // A zero dimension is replaced by the screen size, or by 0 without an owner. The descriptor is
  // set directly, so SetPlacement does not run.
  if (ImageWidth() == 0 || ImageHeight() == 0) {
    TGIFImage* image = OwnerImage();
    descriptor_.ImageWidth = static_cast<uint16_t>(image != nullptr ? image->Width() : 0);
    descriptor_.ImageHeight = static_cast<uint16_t>(image != nullptr ? image->Height() : 0);
    ReportWarning(kGIFWarningSeverity, "Image exceeds Logical Screen size");
  }
  const int64_t pixels = static_cast<int64_t>(ImageWidth()) * ImageHeight();
  if (pixels > kMaxFramePixels) RaiseGIFError("Image dimensions too large");
  // While the owner is loading, the pixel count of all frames together is also kept under
  // kMaxImagePixels.
  if (TGIFImage* image = OwnerImage(); image != nullptr && image->loading_) {
    if (image->pixelsRead_ + pixels > kMaxImagePixels) RaiseGIFError("Image dimensions too large");
    image->pixelsRead_ += pixels;
  }
  if (descriptor_.PackedFields & kLocalColorTableFlag) {
    // The table has 1 << (size + 1) entries: a size field of 0 gives 2 entries and 7 gives 256.
    localColorMap_->ReadTable(stream,
                              1 << ((descriptor_.PackedFields & kLocalColorTableSizeMask) + 1));
  }
  ReadImageData(stream);
}

void TGIFSubImage::WriteImageData(TStream& stream) {
  // The layout carries the size, interlace flag and local colours, but no position.
  TGIFFrameLayout layout;
  layout.Width = ImageWidth();
  layout.Height = ImageHeight();
  layout.Interlaced = IsInterlaced();
  if (localColorMap_->Count() > 0) {
    layout.LocalColors.assign(localColorMap_->Data(),
                              localColorMap_->Data() + localColorMap_->Count());
  }
  WriteGIFImageData(stream, layout, pixels_.get(), WriteBits(), WriteEncoding());
}

void TGIFSubImage::ReadImageData(TStream& stream) {
  AllocatePixels();
  if (pixels_ != nullptr) {
    const int fill = TransparentIndex();
    // A zero-filled buffer already holds index 0, so the fill is needed only for a transparent
    // index above 0.
    if (fill > 0) std::memset(pixels_.get(), fill, static_cast<size_t>(pixelDataSize_));
  }
  // Without a buffer the decoder is given 0×0 dimensions. Its messages are reported as warnings
  // rather than raised.
  ReadImageDataBlock(
      stream, pixels_.get(), pixels_ != nullptr ? ImageWidth() : 0,
      pixels_ != nullptr ? ImageHeight() : 0, IsInterlaced(),
      [this](const std::string& message) { ReportWarning(kGIFWarningSeverity, message); });
}

}  // namespace zazav
