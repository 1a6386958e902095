#include "gif/codec/sub_block_writer.h"

#include <algorithm>
#include <cstring>

namespace zazav {

TGIFWriter::~TGIFWriter() {
  if (!pending_) return;
  try {
    EmitBlock();
  } catch (...) {
    // The encoding already failed (Flush is the normal path); its exception is the one to see.
  }
}

size_t TGIFWriter::Write(const void* buffer, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t left = count;
  while (left > 0) {
    const size_t n = std::min<size_t>(left, static_cast<size_t>(256 - blockFill_));
    std::memcpy(blockBuffer_ + blockFill_, bytes, n);
    blockFill_ += static_cast<int32_t>(n);
    bytes += n;
    left -= n;
    if (blockFill_ == 256) EmitBlock();
  }
  // Bytes that follow a full sub-block are pending as well.
  pending_ = blockFill_ > 1;
  return count;
}

void TGIFWriter::EmitBlock() {
  // A block is only emitted with at least one data byte, so no empty sub-block comes before the
  // terminator.
  if (blockFill_ > 1) {
    blockBuffer_[0] = static_cast<uint8_t>(blockFill_ - 1);
    const size_t n = static_cast<size_t>(blockFill_);
    blockFill_ = 1;
    pending_ = false;
    outStream_.WriteBuffer(blockBuffer_, n);
    return;
  }
  blockFill_ = 1;
  pending_ = false;
}

}  // namespace zazav
