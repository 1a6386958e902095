#include "gif/gif_writer.h"

#include <cstring>

namespace zazav {

namespace {

void WriteTable(TStream& stream, const std::vector<TGIFColor>& colors, int sizeBits) {
  std::vector<uint8_t> bytes(size_t{3} << (sizeBits + 1), 0);
  for (size_t i = 0; i < colors.size() && 3 * i + 2 < bytes.size(); ++i) {
    bytes[3 * i] = colors[i].Red;
    bytes[3 * i + 1] = colors[i].Green;
    bytes[3 * i + 2] = colors[i].Blue;
  }
  stream.WriteBuffer(bytes.data(), bytes.size());
}

}  // namespace

TGIFWriter::TGIFWriter(TStream& stream, const TGIFScreen& screen) : stream_(stream) {
  uint8_t bytes[13];
  std::memcpy(bytes, screen.Version == 1 ? "GIF87a" : "GIF89a", 6);
  bytes[6] = static_cast<uint8_t>(screen.Width);
  bytes[7] = static_cast<uint8_t>(screen.Width >> 8);
  bytes[8] = static_cast<uint8_t>(screen.Height);
  bytes[9] = static_cast<uint8_t>(screen.Height >> 8);
  uint8_t packed =
      static_cast<uint8_t>(((screen.ColorResolution & 7) << 4) | (screen.SizeBits & 7));
  if (!screen.GlobalColors.empty()) packed |= 0x80 | (screen.GlobalSorted ? 0x08 : 0);
  bytes[10] = packed;
  bytes[11] = screen.BackgroundIndex;
  bytes[12] = screen.AspectRatio;
  stream_.WriteBuffer(bytes, sizeof bytes);
  if (!screen.GlobalColors.empty()) WriteTable(stream_, screen.GlobalColors, screen.SizeBits);
}

void TGIFWriter::WriteExtension(uint8_t label, std::span<const uint8_t> body) {
  const uint8_t head[2] = {0x21, label};
  stream_.WriteBuffer(head, 2);
  stream_.WriteBuffer(body.data(), body.size());
}

void TGIFWriter::WriteGraphicControl(const TGIFGraphicControl& c) {
  const uint8_t body[6] = {4,
                           static_cast<uint8_t>(((c.Disposal & 7) << 2) | (c.UserInput ? 2 : 0) |
                                                (c.Transparent ? 1 : 0)),
                           static_cast<uint8_t>(c.DelayHundredths),
                           static_cast<uint8_t>(c.DelayHundredths >> 8),
                           c.TransparentIndex,
                           0};
  WriteExtension(0xF9, body);
}

void TGIFWriter::WriteLoopExtension(uint16_t loopCount) {
  const uint8_t body[17] = {11,
                            'N',
                            'E',
                            'T',
                            'S',
                            'C',
                            'A',
                            'P',
                            'E',
                            '2',
                            '.',
                            '0',
                            3,
                            1,
                            static_cast<uint8_t>(loopCount),
                            static_cast<uint8_t>(loopCount >> 8),
                            0};
  WriteExtension(0xFF, body);
}

void TGIFWriter::WriteDescriptor(const TGIFFrameLayout& f) {
  uint8_t bytes[10] = {0x2C,
                       static_cast<uint8_t>(f.Left),
                       static_cast<uint8_t>(f.Left >> 8),
                       static_cast<uint8_t>(f.Top),
                       static_cast<uint8_t>(f.Top >> 8),
                       static_cast<uint8_t>(f.Width),
                       static_cast<uint8_t>(f.Width >> 8),
                       static_cast<uint8_t>(f.Height),
                       static_cast<uint8_t>(f.Height >> 8),
                       0};
  uint8_t packed = static_cast<uint8_t>((f.Interlaced ? 0x40 : 0) | (f.ReservedBits & 0x18));
  if (!f.LocalColors.empty()) {
    packed |= static_cast<uint8_t>(0x80 | (f.LocalSorted ? 0x20 : 0) | (f.SizeBits & 7));
  }
  bytes[9] = packed;
  stream_.WriteBuffer(bytes, sizeof bytes);
  if (!f.LocalColors.empty()) WriteTable(stream_, f.LocalColors, f.SizeBits);
}

void TGIFWriter::WriteImage(const TGIFFrameLayout& frame, const uint8_t* pixels, int pixelBits,
                            TGIFEncoding encoding) {
  WriteDescriptor(frame);
  WriteImageDataBlock(
      stream_, encoding, pixelBits, frame.Width, frame.Height, frame.Interlaced, pixels,
      frame.LocalColors.empty() ? 1 << pixelBits : static_cast<int>(frame.LocalColors.size()));
}

void TGIFWriter::WriteImage(const TGIFFrameLayout& frame, std::span<const uint8_t> imageData) {
  WriteDescriptor(frame);
  stream_.WriteBuffer(imageData.data(), imageData.size());
}

void TGIFWriter::Finish() {
  const uint8_t trailer = 0x3B;
  stream_.WriteBuffer(&trailer, 1);
}

}  // namespace zazav
