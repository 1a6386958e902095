// The stream front of GIF data sub-blocks: a 256-byte sub-block buffer before another stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stream.h"

namespace zazav {

// A stream front that owns a 256-byte sub-block buffer (byte 0 is kept for the size). By itself it
// accepts no data: Read, Write and Seek all fail with "Invalid stream operation".
class TGIFStream : public TStream {
 public:
  explicit TGIFStream(TStream& outStream) : outStream_(outStream) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;

 protected:
  TStream& outStream_;
  uint8_t blockBuffer_[256] = {};
  int32_t blockFill_ = 1;
};

}  // namespace zazav
