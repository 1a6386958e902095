// The one code that writes the blocks of a GIF stream: header and logical screen, colour tables,
// extensions, images and the trailer. It knows the blocks of the GIF89a format, not the image
// model (gif_image.h) that is saved through it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gif/codec/image_data.h"
#include "gif/color_map.h"
#include "platform/stream.h"

namespace zazav {

// Bytes that start the blocks of a GIF stream.
inline constexpr uint8_t kExtensionIntroducer = 0x21;
inline constexpr uint8_t kImageSeparator = 0x2C;
inline constexpr uint8_t kGIFTrailer = 0x3B;

// Extension labels.
inline constexpr uint8_t kPlainTextLabel = 0x01;
inline constexpr uint8_t kGraphicControlLabel = 0xF9;
inline constexpr uint8_t kCommentLabel = 0xFE;
inline constexpr uint8_t kApplicationLabel = 0xFF;

// Logical Screen Descriptor packed byte.
inline constexpr uint8_t kGlobalColorTableFlag = 0x80;
inline constexpr uint8_t kColorResolutionMask = 0x70;
inline constexpr uint8_t kGlobalSortFlag = 0x08;
inline constexpr uint8_t kGlobalColorTableSizeMask = 0x07;

// Image Descriptor packed byte.
inline constexpr uint8_t kLocalColorTableFlag = 0x80;
inline constexpr uint8_t kInterlaceFlag = 0x40;
inline constexpr uint8_t kLocalSortFlag = 0x20;
inline constexpr uint8_t kDescriptorReservedMask = 0x18;
inline constexpr uint8_t kLocalColorTableSizeMask = 0x07;

// Graphic Control Extension packed byte.
inline constexpr uint8_t kTransparentColorFlag = 0x01;
inline constexpr uint8_t kUserInputFlag = 0x02;
inline constexpr uint8_t kDisposalMask = 0x1C;

// The Logical Screen Descriptor and the global colour table, as the writer writes them.
struct TGIFScreen {
  int Width = 0;            // 0..65535
  int Height = 0;           // 0..65535
  int Version = 2;          // 1 writes "GIF87a", 2 "GIF89a"
  int ColorResolution = 0;  // the packed field's colour-resolution bits as written (0..7)
  std::vector<TGIFColor> GlobalColors{};  // empty: no global colour table
  bool GlobalSorted = false;
  // The packed field's size bits as written (0..7): with a global table, the table is written
  // padded with black to 2^(SizeBits+1) entries; without one the field still carries them.
  int SizeBits = 0;
  uint8_t BackgroundIndex = 0;
  uint8_t AspectRatio = 0;
};

// An image's descriptor and local colour table.
struct TGIFFrameLayout {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Interlaced = false;
  std::vector<TGIFColor> LocalColors{};  // empty: none (the frame uses the global table)
  bool LocalSorted = false;
  int SizeBits = 0;          // as TGIFScreen::SizeBits, for the local table
  uint8_t ReservedBits = 0;  // the descriptor's reserved bits, kept when written back
};

struct TGIFGraphicControl {
  int Disposal = 0;  // 0..7
  bool UserInput = false;
  bool Transparent = false;
  uint16_t DelayHundredths = 0;
  uint8_t TransparentIndex = 0;
};

// Writes one GIF stream block by block. Failures are GIFException (a version other than 1 or 2,
// a size beyond 65535, a colour table larger than its size bits, a block after the trailer) or the
// stream's write error.
class TGIFWriter {
 public:
  // Writes the header and logical screen (with its global colour table) to stream at once.
  TGIFWriter(TStream& stream, const TGIFScreen& screen);
  // An extension: 0x21, label, then body as it stands (its sub-blocks and the block terminator).
  void WriteExtension(uint8_t label, std::span<const uint8_t> body);
  // A Graphic Control Extension (block size 4, then the terminator).
  void WriteGraphicControl(const TGIFGraphicControl& control);
  // A NETSCAPE2.0 application extension with this loop count (0: forever).
  void WriteLoopExtension(uint16_t loopCount);
  // An image: its descriptor, local colour table, then its pixels (Width x Height bytes, rows
  // top to bottom) coded at pixelBits (1..8) with LZW (or run length with
  // TGIFEncoding::enRunLength).
  void WriteImage(const TGIFFrameLayout& frame, const uint8_t* pixels, int pixelBits,
                  TGIFEncoding encoding = TGIFEncoding::enLZW);
  // An image whose Image Data block is already encoded (the bytes WriteImageDataBlock writes).
  void WriteImage(const TGIFFrameLayout& frame, std::span<const uint8_t> imageData);
  // The trailer. Nothing may be written after it.
  void Finish();
  TStream& Stream();

  bool Finished() const { return finished_; }

 private:
  void CheckOpen() const;

  TStream& stream_;
  bool finished_ = false;
};

// ---- single blocks ----
// What TGIFWriter writes, one block at a time, for code that writes a single item (a header
// alone, a frame alone).

// Signature and version, the Logical Screen Descriptor and the global colour table.
void WriteGIFScreen(TStream& stream, const TGIFScreen& screen);
// A colour table: the colours, then black up to 2^(sizeBits+1) entries; nothing without colours.
// More colours than that fail with "Color table overflow".
void WriteGIFColorTable(TStream& stream, std::span<const TGIFColor> colors, int sizeBits);
// 0x21, label, then body as it stands.
void WriteGIFExtension(TStream& stream, uint8_t label, std::span<const uint8_t> body);
void WriteGIFGraphicControl(TStream& stream, const TGIFGraphicControl& control);
void WriteGIFLoopExtension(TStream& stream, uint16_t loopCount);
// The Image Descriptor and the local colour table.
void WriteGIFImageHead(TStream& stream, const TGIFFrameLayout& frame);
// The Image Data block of the frame's pixels: every pixel must lie below the local table's size,
// or below 2^pixelBits without one ("Color not in color table"); coded interlaced when the frame
// is.
void WriteGIFImageData(TStream& stream, const TGIFFrameLayout& frame, const uint8_t* pixels,
                       int pixelBits, TGIFEncoding encoding);
// Head, then the Image Data block.
void WriteGIFImage(TStream& stream, const TGIFFrameLayout& frame, const uint8_t* pixels,
                   int pixelBits, TGIFEncoding encoding);
void WriteGIFImage(TStream& stream, const TGIFFrameLayout& frame,
                   std::span<const uint8_t> imageData);
void WriteGIFTrailer(TStream& stream);

}  // namespace zazav
