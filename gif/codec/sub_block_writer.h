// Packing bytes into GIF data sub-blocks of at most 255 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gif/codec/sub_block_stream.h"

namespace zazav {

// Packs the bytes written to it into data sub-blocks of at most 255 bytes on outStream. Every
// sub-block but the last is full; no empty sub-block is ever written. The block terminator is not
// written here.
class TGIFWriter final : public TGIFStream {
 public:
  explicit TGIFWriter(TStream& outStream) : TGIFStream(outStream) {}
  // Writes the pending sub-block. Prefer Flush on the normal path: a write failure here (while an
  // exception is already passing) is dropped.
  ~TGIFWriter() override;
  TGIFWriter(const TGIFWriter&) = delete;
  TGIFWriter& operator=(const TGIFWriter&) = delete;

  size_t Write(const void* buffer, size_t count) override;
  void PutByte(uint8_t value) {
    pending_ = true;
    blockBuffer_[blockFill_++] = value;
    if (blockFill_ == 256) EmitBlock();
  }
  // Writes the pending sub-block now, if there is one.
  void Flush() {
    if (pending_) EmitBlock();
  }

 private:
  void EmitBlock();

  bool pending_ = false;
};

}  // namespace zazav
