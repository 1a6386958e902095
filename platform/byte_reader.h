// Bounds-checked little-endian reads from untrusted bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/exceptions.h"

namespace zazav {

// Every read checks the remaining length first and fails with E (an Exception kind) and a short
// message when the bytes run out; nothing is ever read past the end.
template <class E = EInvalidGraphic>
class TByteReader {
 public:
  TByteReader(std::span<const uint8_t> bytes, const char* truncatedMessage)
      : bytes_(bytes), truncated_(truncatedMessage) {}

  size_t Position() const { return pos_; }
  size_t Size() const { return bytes_.size(); }
  size_t Remaining() const { return bytes_.size() - pos_; }
  bool Has(size_t count) const { return count <= Remaining(); }

  void Seek(size_t position) {
    if (position > bytes_.size()) throw E(truncated_);
    pos_ = position;
  }
  void Skip(size_t count) {
    Require(count);
    pos_ += count;
  }
  uint8_t U8() {
    Require(1);
    return bytes_[pos_++];
  }
  uint16_t U16() {
    Require(2);
    const uint16_t v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    Require(4);
    const uint32_t v = static_cast<uint32_t>(bytes_[pos_]) |
                       (static_cast<uint32_t>(bytes_[pos_ + 1]) << 8) |
                       (static_cast<uint32_t>(bytes_[pos_ + 2]) << 16) |
                       (static_cast<uint32_t>(bytes_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // A view of the next count bytes, consumed.
  std::span<const uint8_t> Take(size_t count) {
    Require(count);
    auto view = bytes_.subspan(pos_, count);
    pos_ += count;
    return view;
  }
  std::span<const uint8_t> Rest() const { return bytes_.subspan(pos_); }

 private:
  void Require(size_t count) const {
    if (count > Remaining()) throw E(truncated_);
  }

  std::span<const uint8_t> bytes_;
  const char* truncated_;
  size_t pos_ = 0;
};

// Little-endian stores for building headers.
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace zazav
