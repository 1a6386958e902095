// The GIF header (signature, version, Logical Screen Descriptor, global colour table) and the
// trailer.
#pragma once

#include <cstdint>
#include <memory>

#include "gif/color_map.h"
#include "gif/gif_item.h"
#include "gif/gif_writer.h"

namespace zazav {

class TGIFHeader : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFImage* owner);
  ~TGIFHeader() override;
  std::string ClassName() const override { return "TGIFHeader"; }

  uint16_t LogicalScreenWidth() const { return logicalScreenWidth_; }
  uint16_t LogicalScreenHeight() const { return logicalScreenHeight_; }
  void SetLogicalScreenWidth(uint16_t value) { logicalScreenWidth_ = value; }
  void SetLogicalScreenHeight(uint16_t value) { logicalScreenHeight_ = value; }
  uint8_t PackedFields() const { return packedFields_; }
  void SetPackedFields(uint8_t value) { packedFields_ = value; }
  uint8_t BackgroundColorIndex() const { return backgroundColorIndex_; }
  void SetBackgroundColorIndex(uint8_t value) { backgroundColorIndex_ = value; }
  uint8_t PixelAspectRatio() const { return pixelAspectRatio_; }
  void SetPixelAspectRatio(uint8_t value) { pixelAspectRatio_ = value; }

  TGIFGlobalColorMap& ColorMap() { return *colorMap_; }
  const TGIFGlobalColorMap& ColorMap() const { return *colorMap_; }

  // All seven descriptor bytes 0 and an empty global table.
  void Clear();
  // Colour of BackgroundColorIndex in the global table.
  TColor BackgroundColor();
  int IndexBits() const { return colorMap_->IndexBits(); }
  int ResolutionBits() const { return colorMap_->IndexBits() - 1; }
  // The header's own needs: 2 with a sorted global table or a pixel aspect ratio, else 1. The
  // version written is chosen by the frames alone (TGIFImage::RequiredVersion).
  int RequiredVersion() const override;
  // Rebuilds the packed byte from the global table and the image's colour depth.
  void PrepareForWrite();
  // The screen as written: the version the image needs (failing with "Unsupported GIF version"
  // outside 1..2, as for an image without frames), then PrepareForWrite's packed byte.
  TGIFScreen ScreenForWrite();

  // From a TGIFHeader: global table and descriptor bytes; from a colour map: cleared header whose
  // global table takes the colours.
  void Assign(const TPersistent* source) override;
  void WriteTo(TStream& stream) override;
  void ReadFrom(TStream& stream) override;

 private:
  uint16_t logicalScreenWidth_ = 0;
  uint16_t logicalScreenHeight_ = 0;
  uint8_t packedFields_ = 0;
  uint8_t backgroundColorIndex_ = 0;
  uint8_t pixelAspectRatio_ = 0;
  std::unique_ptr<TGIFGlobalColorMap> colorMap_;
};

// The byte 0x3B that ends a GIF stream.
class TGIFTrailer : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  std::string ClassName() const override { return "TGIFTrailer"; }
  void WriteTo(TStream& stream) override;
  // Reads one byte; warns "Invalid Image trailer" when it is present and not 0x3B.
  void ReadFrom(TStream& stream) override;
};

}  // namespace zazav
