// The GIF image data encoders' common base (frame walk, bit packer, block writer) and the LZW
// compressor.
#pragma once

#include <cstdint>

#include "gif/codec/interlace_rows.h"
#include "gif/codec/sub_block_writer.h"
#include "platform/stream.h"

namespace zazav {

// Common base of the image data encoders: writes the minimum code size, the codes packed least
// significant bit first into data sub-blocks, and the block terminator.
class TGIFEncoder {
 public:
  virtual ~TGIFEncoder() = default;

  // Writes the whole Image Data block of one frame. pixelBits below 2 become 2. Every pixel must be
  // below paletteSize (and below 2^pixelBits), else "Color not in color table": the sub-block in
  // progress is still written, but no end code and no terminator.
  void EncodeFrame(TStream& outStream, int pixelBits, int frameWidth, int frameHeight,
                   bool useInterlace, const uint8_t* pixels, int paletteSize);

 protected:
  virtual void EmitClearCode();
  virtual void EncodePixels() = 0;

  // Walks the frame in storage order: each call gives the next run of pixels that lie next to each
  // other in the buffer (the whole frame when not interlaced, else one row). False at the end.
  bool NextSegment(const uint8_t*& begin, const uint8_t*& end);

  // Packs code at the present width, least significant bit first; the end code also flushes the
  // last partial byte.
  void PackCode(int code) {
    if (bitCount_ > 0) {
      bitAccumulator_ =
          (static_cast<uint32_t>(code) << bitCount_) | (bitAccumulator_ & ((1u << bitCount_) - 1));
    } else {
      bitAccumulator_ = static_cast<uint32_t>(code);
    }
    bitCount_ += codeWidth_;
    while (bitCount_ >= 8) {
      blockWriter_->PutByte(static_cast<uint8_t>(bitAccumulator_));
      bitAccumulator_ >>= 8;
      bitCount_ -= 8;
    }
    if (code == endCodeValue_) {
      while (bitCount_ > 0) {
        blockWriter_->PutByte(static_cast<uint8_t>(bitAccumulator_));
        bitAccumulator_ >>= 8;
        bitCount_ -= 8;
      }
    }
  }

  [[noreturn]] static void ColorNotInColorTable();

  int32_t paletteSize_ = 0;
  uint8_t minCodeSize_ = 0;
  TStream* outStream_ = nullptr;
  int32_t frameWidth_ = 0;
  int32_t frameHeight_ = 0;
  bool useInterlace_ = false;
  const uint8_t* pixels_ = nullptr;
  TGIFWriter* blockWriter_ = nullptr;  // lives for one EncodeFrame call
  uint32_t bitAccumulator_ = 0;
  int32_t bitCount_ = 0;
  bool justCleared_ = false;
  int32_t codeWidth_ = 0;
  int32_t startCodeWidth_ = 0;
  uint16_t clearCodeValue_ = 0;
  uint16_t endCodeValue_ = 0;
  uint16_t firstFreeCode_ = 0;
  // Pixels must be below this: the palette size, capped at 2^minCodeSize so that no pixel can be
  // taken for a control code.
  int32_t pixelLimit_ = 0;

 private:
  TInterlaceRows rows_{0, false};
  bool walkDone_ = false;
};

// LZW compressor: codes grow from minCodeSize + 1 to 12 bits; when code 4094 has been assigned,
// the next unmatched string is followed by a clear code and the table starts again.
class TLZWEncoder final : public TGIFEncoder {
 protected:
  void EncodePixels() override;
};

}  // namespace zazav
