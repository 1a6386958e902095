// Writing GIF data sub-blocks, and the row order of a frame (plain or interlaced).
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

// The rows of a frame in the order GIF stores them: top to bottom, or the four interlace passes
// (rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, 5, ...), passes that start below the frame
// being skipped.
class TInterlaceRows {
 public:
  TInterlaceRows(int64_t height, bool interlaced) : height_(height), interlaced_(interlaced) {}

  // Stores the next row and returns true, or returns false when every row was given.
  bool Next(int64_t& row) {
    if (!interlaced_) {
      if (row_ >= height_) return false;
      row = row_++;
      return true;
    }
    while (row_ >= height_) {
      if (++pass_ >= 4) return false;
      row_ = kPassStart[pass_];
    }
    row = row_;
    row_ += kPassStep[pass_];
    return true;
  }

 private:
  static constexpr int64_t kPassStart[4] = {0, 4, 2, 1};
  static constexpr int64_t kPassStep[4] = {8, 8, 4, 2};

  int64_t height_;
  bool interlaced_;
  int pass_ = 0;
  int64_t row_ = 0;
};

}  // namespace zazav
