// LZW decoder of GIF image data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/stream.h"

namespace zazav {

// Decodes one frame's Image Data (minimum code size byte, data sub-blocks, block terminator).
//
// Every string the decoder emits is written straight into the frame: a table entry whose string
// is known to stand in the output already (the previous string plus the first pixel of the
// current one) is copied from there; entries made by damaged data are walked through the
// prefix table. Either way the pixels are those of the classic prefix/suffix walk with a pixel
// stack of 8192 entries.
//
// Damage the decoder tolerates (decoding goes on; the names are those of the rows of the codec's
// tests):
// - missing-clear-code: the data need not start with a clear code; every frame starts with a
//   freshly reset table.
// - code-size-below-2: minimum code sizes 0 and 1, which GIF encoders do not write, decode by the
//   same steps as any other (clear code 2^size, codes one bit wider than the size). Sizes above 11
//   are an error ("Invalid GIF data").
// - code-after-clear-is-a-pixel: the first code after a clear code (or a run of them) is taken as
//   a pixel whatever its value, the end code and undefined codes included (their low 8 bits).
// - code-past-the-table: a code above the next free entry is read like that entry (the previous
//   string followed by its own first pixel); the entries built on it are walked through the
//   prefix table from then on, since their strings may change. A prefix chain that loops is an
//   error ("Circular decoder table entry").
// - early-end-code: an end code before the frame is full stops decoding; the pixels not reached
//   keep their fill value and the rest of the sub-blocks is skipped. No warning.
// - data-after-end-code: codes and sub-blocks after the end code are skipped through the block
//   terminator. No warning.
// - more-pixels-than-the-frame: strings beyond the frame's last pixel are dropped, and the stream
//   is still left just after the block terminator.
// - data-runs-out: data that ends before the end code leaves the pixels not reached at their fill
//   value, with the warning "Decoder bit buffer under-run" (the terminator came first) or
//   "Premature end of data" (a sub-block is longer than the stream); a stream that ends where a
//   sub-block size is due ends decoding silently.
class TLZWDecoder {
 public:
  using TWarning = std::function<void(const std::string& message)>;

  TLZWDecoder(TStream& in, const TWarning& warning);
  TLZWDecoder(const TLZWDecoder&) = delete;
  TLZWDecoder& operator=(const TLZWDecoder&) = delete;

  // Decodes into pixels (width × height bytes, rows top to bottom, already holding the fill
  // value). Leaves the stream just after this block's terminator (or at its end).
  void Decode(uint8_t* pixels, int width, int height, bool interlaced);

  static constexpr int kPixelStackSize = 8192;

 private:
  int ReadCode(int width) {
    if (bitPos_ + width >= bitEnd_ && !Refill()) return -1;
    const uint32_t s = bitPos_ >> 3;
    const uint32_t v = static_cast<uint32_t>(buffer_[s]) |
                       (static_cast<uint32_t>(buffer_[s + 1]) << 8) |
                       (static_cast<uint32_t>(buffer_[s + 2]) << 16);
    const int code = static_cast<int>((v >> (bitPos_ & 7)) & ((1u << width) - 1));
    bitPos_ += static_cast<uint32_t>(width);
    return code;
  }
  bool Refill();
  void Warn(const char* message) {
    if (warning_) warning_(message);
  }

  void ResetTable();
  // Reads and decodes the next string into out[pos, limit) (pixels beyond limit are dropped).
  // Returns the string's length, -1 when the data ran out, -2 at the end code.
  int64_t DecodeNext(uint8_t* out, size_t pos, size_t limit);
  // Writes the string of code into out[pos, limit) through the prefix table; pushedBefore counts
  // the pixels already on the stack for this string. Returns the string's length.
  size_t WalkString(int code, size_t pushedBefore, uint8_t* out, size_t pos, size_t limit,
                    uint8_t& first);
  // Defines entry nextFree, when the table has room for it, as the string of prevCode followed by
  // first, and moves nextFree on. When the string of prevCode stands in the output for good
  // (prevExact, at prevOffset with prevLength pixels), so does the new one, right there with one
  // pixel more. Returns true when the code width grows by one (nextFree reached widenAt, which
  // doubles; the width stops at 12 bits). Int is the type the caller keeps them in: the members
  // here, unsigned locals in the decoding loop.
  template <class Int>
  [[gnu::always_inline]] bool AddEntry(Int& nextFree, Int& widenAt, uint32_t prevCode,
                                       uint8_t first, bool prevExact, size_t prevOffset,
                                       size_t prevLength) {
    if (nextFree > 4095) return false;
    prefixes_[nextFree] = static_cast<uint16_t>(prevCode);
    suffixes_[nextFree] = first;
    if (prevExact) {
      offsets_[nextFree] = prevOffset;
      lengths_[nextFree] = static_cast<uint16_t>(prevLength + 1);
    } else {
      lengths_[nextFree] = 0;
    }
    ++nextFree;
    if (nextFree >= widenAt && widenAt <= 4095) {
      widenAt *= 2;
      return true;
    }
    return false;
  }
  // Skips the rest of the data sub-blocks through the terminator.
  void SkipSubBlocks();
  // Decodes strings into out until total pixels are there or the data ends; strings that the
  // table holds in the output are copied 8 bytes at a time, which may write up to 7 bytes past a
  // string's end (later strings overwrite them). Returns the pixels decoded; overflow tells that
  // the last string did not fit.
  size_t DecodeStrings(uint8_t* out, size_t total, bool& overflow);

  TStream& in_;
  const TWarning& warning_;

  // Bit reader: two bytes carried from the previous sub-block, then up to 255 new ones.
  uint8_t buffer_[262] = {};
  uint32_t bitPos_ = 0;
  uint32_t bitEnd_ = 0;
  uint32_t byteEnd_ = 2;
  bool dataEnded_ = false;
  bool terminatorSeen_ = false;
  bool streamExhausted_ = false;
  int64_t streamSize_ = 0;
  int64_t streamPosition_ = 0;

  int minCodeSize_ = 0;
  int clearCodeValue_ = 0;
  int endCodeValue_ = 0;
  int codeWidth_ = 0;
  int nextFree_ = 0;
  int widenAt_ = 0;
  bool freshStart_ = true;
  bool endCodeMet_ = false;

  // The previous string: its code, its first pixel, where it stands in the output and whether it
  // equals its code's table string for good. Damaged data can give an entry a prefix that is not
  // defined yet, so that its string changes later; such strings (and all built on them) are
  // never copied.
  int prevCode_ = 0;
  uint8_t firstCode_ = 0;
  size_t prevOffset_ = 0;
  size_t prevLength_ = 0;
  bool prevExact_ = false;

  // Set up by the first table reset (left uninitialised until then).
  uint16_t prefixes_[4096];
  uint8_t suffixes_[4096];
  // For entries whose string stands in the output: its offset and length (0: walk the table).
  uint16_t lengths_[4096];
  size_t offsets_[4096];
  uint8_t stack_[kPixelStackSize];
};

}  // namespace zazav
