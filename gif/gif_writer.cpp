/*
 * Writes a GIF stream as raw bytes on a TStream, one block per free function: header and logical
 * screen, colour tables, extensions, image descriptor and data, and trailer. Larger blocks are
 * built from smaller ones: the screen writes its own global table, and an image is its head
 * followed by its data. TGIFWriter writes the screen when it is constructed, then passes each
 * block to these functions after CheckOpen. Finish writes the trailer and marks the writer
 * finished, so any later block raises. Every 16-bit field is range-checked and then stored
 * little-endian.
 */
#include "gif/gif_writer.h"

#include <cstring>
#include <string>

#include "gif/codec/gif_error.h"
#include "gif/codec/gif_stream.h"

namespace zazav {

namespace {

// Most entries a GIF table can hold (size bits 7 gives 2^8). This sizes the stack buffer in
// WriteGIFColorTable.
constexpr int kMaxTableColors = 256;

// Raises instead of letting the cast wrap. For example, 70000 with what "image width" raises
// "Invalid image width".
uint16_t CheckedU16(int value, const char* what) {
  if (value < 0 || value > 65535) RaiseGIFError(std::string("Invalid ") + what);
  return static_cast<uint16_t>(value);
}

// Low byte first, so 0x1234 is stored as 0x34 then 0x12.
void StoreU16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

// ---- single blocks ----

void WriteGIFScreen(TStream& stream, const TGIFScreen& screen) {
  // The version and the sizes are checked before anything is written, so these failures leave the
  // stream untouched.
  if (screen.Version < 1 || screen.Version > 2) RaiseGIFError("Unsupported GIF version");
  const uint16_t width = CheckedU16(screen.Width, "logical screen width");
  const uint16_t height = CheckedU16(screen.Height, "logical screen height");
  const bool hasTable = !screen.GlobalColors.empty();
  // The resolution takes bits 4 to 6 (7 gives 0x70). The size bits are stored even when there is
  // no table.
  uint8_t packed = static_cast<uint8_t>((screen.ColorResolution & 7) << 4);
  packed |= static_cast<uint8_t>(screen.SizeBits & kGlobalColorTableSizeMask);
  if (hasTable) {
    packed |= kGlobalColorTableFlag;
    if (screen.GlobalSorted) packed |= kGlobalSortFlag;
  }
  uint8_t bytes[13];
  std::memcpy(bytes, screen.Version == 1 ? "GIF87a" : "GIF89a", 6);
  StoreU16(bytes + 6, width);
  StoreU16(bytes + 8, height);
  bytes[10] = packed;
  bytes[11] = screen.BackgroundIndex;
  bytes[12] = screen.AspectRatio;
  stream.WriteBuffer(bytes, sizeof bytes);
  // The table's length comes from the same three size bits written into the packed byte, so a
  // reader sees as many entries as the header declares.
  if (hasTable) WriteGIFColorTable(stream, screen.GlobalColors, screen.SizeBits & 7);
}

void WriteGIFColorTable(TStream& stream, std::span<const TGIFColor> colors, int sizeBits) {
  if (colors.empty()) return;
  // For sizeBits 3, total is 16 entries (48 bytes). Five colours are written and followed by
  // eleven black entries from the zeroed buffer.
  const size_t total = size_t{1} << ((sizeBits & 7) + 1);
  if (colors.size() > total) RaiseGIFError("Color table overflow");
  uint8_t bytes[3 * kMaxTableColors] = {};
  for (size_t i = 0; i < colors.size(); ++i) {
    bytes[3 * i] = colors[i].Red;
    bytes[3 * i + 1] = colors[i].Green;
    bytes[3 * i + 2] = colors[i].Blue;
  }
  stream.WriteBuffer(bytes, 3 * total);
}

void WriteGIFExtension(TStream& stream, uint8_t label, std::span<const uint8_t> body) {
  const uint8_t head[2] = {kExtensionIntroducer, label};
  stream.WriteBuffer(head, 2);
  // An empty body writes only the introducer and the label.
  if (!body.empty()) stream.WriteBuffer(body.data(), body.size());
}

void WriteGIFGraphicControl(TStream& stream, const TGIFGraphicControl& control) {
  // Disposal goes in bits 2 to 4, so 2 gives 0x08.
  uint8_t packed = static_cast<uint8_t>((control.Disposal & 7) << 2);
  if (control.UserInput) packed |= kUserInputFlag;
  if (control.Transparent) packed |= kTransparentColorFlag;
  // The bytes are block size 4, the packed byte, the delay (filled in below, low byte first), the
  // transparent index, and the 0 terminator.
  uint8_t body[6] = {4, packed, 0, 0, control.TransparentIndex, 0};
  StoreU16(body + 2, control.DelayHundredths);
  WriteGIFExtension(stream, kGraphicControlLabel, body);
}

void WriteGIFLoopExtension(TStream& stream, uint16_t loopCount) {
  // An 11-byte identifier block, then a 3-byte sub-block: 1, the loop count at offsets 14 and 15,
  // and the 0 terminator.
  uint8_t body[17] = {11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  StoreU16(body + 14, loopCount);
  WriteGIFExtension(stream, kApplicationLabel, body);
}

void WriteGIFImageHead(TStream& stream, const TGIFFrameLayout& frame) {
  const bool hasTable = !frame.LocalColors.empty();
  // Reserved bits are masked to their field, so they survive a read and write round trip.
  uint8_t packed = static_cast<uint8_t>(frame.ReservedBits & kDescriptorReservedMask);
  packed |= static_cast<uint8_t>(frame.SizeBits & kLocalColorTableSizeMask);
  if (frame.Interlaced) packed |= kInterlaceFlag;
  if (hasTable) {
    packed |= kLocalColorTableFlag;
    if (frame.LocalSorted) packed |= kLocalSortFlag;
  }
  uint8_t bytes[10];
  bytes[0] = kImageSeparator;
  StoreU16(bytes + 1, CheckedU16(frame.Left, "image left position"));
  StoreU16(bytes + 3, CheckedU16(frame.Top, "image top position"));
  StoreU16(bytes + 5, CheckedU16(frame.Width, "image width"));
  StoreU16(bytes + 7, CheckedU16(frame.Height, "image height"));
  bytes[9] = packed;
  stream.WriteBuffer(bytes, sizeof bytes);
  // With no local colours nothing is written here.
  WriteGIFColorTable(stream, frame.LocalColors, frame.SizeBits);
}

void WriteGIFImageData(TStream& stream, const TGIFFrameLayout& frame, const uint8_t* pixels,
                       int pixelBits, TGIFEncoding encoding) {
  // The coder rejects pixels at or above this bound. For example, pixelBits 4 with no local table
  // gives 16.
  const int paletteSize =
      frame.LocalColors.empty() ? 1 << pixelBits : static_cast<int>(frame.LocalColors.size());
  WriteImageDataBlock(stream, encoding, pixelBits, frame.Width, frame.Height, frame.Interlaced,
                      pixels, paletteSize);
}

void WriteGIFImage(TStream& stream, const TGIFFrameLayout& frame, const uint8_t* pixels,
                   int pixelBits, TGIFEncoding encoding) {
  WriteGIFImageHead(stream, frame);
  WriteGIFImageData(stream, frame, pixels, pixelBits, encoding);
}

void WriteGIFImage(TStream& stream, const TGIFFrameLayout& frame,
                   std::span<const uint8_t> imageData) {
  WriteGIFImageHead(stream, frame);
  // The pre-encoded data is copied as it is, without any check.
  if (!imageData.empty()) stream.WriteBuffer(imageData.data(), imageData.size());
}

void WriteGIFTrailer(TStream& stream) {
  WriteByte(stream, kGIFTrailer);
}

// ---- TGIFWriter ----

TGIFWriter::TGIFWriter(TStream& stream, const TGIFScreen& screen) : stream_(stream) {
  WriteGIFScreen(stream_, screen);
}

void TGIFWriter::CheckOpen() const {
  if (finished_) RaiseGIFError("GIF stream already finished");
}

void TGIFWriter::WriteExtension(uint8_t label, std::span<const uint8_t> body) {
  CheckOpen();
  WriteGIFExtension(stream_, label, body);
}

void TGIFWriter::WriteGraphicControl(const TGIFGraphicControl& control) {
  CheckOpen();
  WriteGIFGraphicControl(stream_, control);
}

void TGIFWriter::WriteLoopExtension(uint16_t loopCount) {
  CheckOpen();
  WriteGIFLoopExtension(stream_, loopCount);
}

void TGIFWriter::WriteImage(const TGIFFrameLayout& frame, const uint8_t* pixels, int pixelBits,
                            TGIFEncoding encoding) {
  CheckOpen();
  WriteGIFImage(stream_, frame, pixels, pixelBits, encoding);
}

void TGIFWriter::WriteImage(const TGIFFrameLayout& frame, std::span<const uint8_t> imageData) {
  CheckOpen();
  WriteGIFImage(stream_, frame, imageData);
}

void TGIFWriter::Finish() {
  // Checked first, so calling Finish a second time raises instead of writing a second trailer.
  CheckOpen();
  WriteGIFTrailer(stream_);
  // Set only after the trailer write returns, so if that write fails the writer stays open.
  finished_ = true;
}

TStream& TGIFWriter::Stream() {
  return stream_;
}

}  // namespace zazav
