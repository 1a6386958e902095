// A plain reading of the GIF LZW decoder (prefix/suffix tables, pixel stack, one pixel at a time),
// kept apart from the library's decoder as the yardstick its output is compared with. Works on a
// byte array; mirrors the library's handling of damaged data (warnings, the 8192-entry stack,
// positioning after the terminator). Every minimum code size from 0 to 11 is decoded by the same
// steps; above 11 the codes would outgrow the 4096-entry tables, and the reference makes no choice
// there: it only reports that the size is out of its reach.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zazav::testing {

// The decoded frame, its warnings and failure, and endPosition, the offset in the data where
// decoding stopped.
struct TReferenceResult {
  std::vector<uint8_t> pixels;
  std::vector<std::string> warnings;
  std::string error;                // message of the failure, empty when none
  bool codeSizeOutOfReach = false;  // minimum code size above 11: nothing decoded
  size_t endPosition = 0;
};

class TReferenceDecoder {
 public:
  // The decoder keeps a reference to data, so the vector must outlive it.
  TReferenceDecoder(const std::vector<uint8_t>& data, size_t start) : data_(data), pos_(start) {}

  // Negative sizes count as 0. Pixels start as fill, so any pixel not reached keeps it. Warnings
  // and position are kept even when decoding fails.
  TReferenceResult Run(int width, int height, bool interlaced, uint8_t fill) {
    TReferenceResult result;
    const size_t w = width > 0 ? width : 0, h = height > 0 ? height : 0;
    result.pixels.assign(w * h, fill);
    try {
      Decode(result.pixels, w, h, interlaced, result.codeSizeOutOfReach);
    } catch (const std::runtime_error& e) {
      result.error = e.what();
    }
    result.warnings = warnings_;
    result.endPosition = pos_;
    return result;
  }

 private:
  bool ReadByte(uint8_t& b) {
    if (pos_ >= data_.size()) return false;
    b = data_[pos_++];
    return true;
  }
  void Fail(const char* m) { throw std::runtime_error(m); }

  // Returns the next code of width bits, or -1 when no more can be read. The very first call
  // yields clear_ without reading, so the tables get set up. A refill happens whenever the code
  // would reach the end of the buffered bits.
  int ReadCode(int width) {
    if (freshStart_) {
      freshStart_ = false;
      return clear_;
    }
    if (bitPos_ + width >= bitEnd_) {
      if (dataEnded_) {
        if (bitPos_ >= bitEnd_) warnings_.push_back("Decoder bit buffer under-run");
        return -1;
      }
      if (exhausted_) return -1;
      // The last two bytes move to the front so a code can span sub-blocks. Example: bitEnd_ 80,
      // bitPos_ 75, a 10-byte sub-block: bitPos_ becomes 75 - 80 + 16 = 11, which is bit 3 of the
      // old last byte, and bitEnd_ becomes 96.
      buffer_[0] = buffer_[byteEnd_ - 2];
      buffer_[1] = buffer_[byteEnd_ - 1];
      uint8_t n8;
      if (!ReadByte(n8)) {
        exhausted_ = true;
        return -1;
      }
      int n = n8;
      if (n == 0) {
        dataEnded_ = terminatorSeen_ = true;
      } else {
        int left = static_cast<int>(data_.size() - pos_);
        if (n > left) {
          warnings_.push_back("Premature end of data");
          n = left;
        }
        for (int i = 0; i < n; ++i) buffer_[2 + i] = data_[pos_++];
      }
      byteEnd_ = n + 2;
      bitPos_ = bitPos_ - bitEnd_ + 16;
      bitEnd_ = byteEnd_ * 8;
    }
    // A code of up to 12 bits at any bit offset spans at most three bytes.
    int s = bitPos_ / 8, e = (bitPos_ + width) / 8;
    int v = buffer_[s];
    if (e >= s + 1) v += 256 * buffer_[s + 1];
    if (e >= s + 2) v += 65536 * buffer_[s + 2];
    v = (v >> (bitPos_ % 8)) & ((1 << width) - 1);
    bitPos_ += width;
    return v;
  }

  // The stack is capped at 8192 entries; going over fails with the same message as a
  // self-referencing entry.
  void Push(int v) {
    if (depth_ >= 8192) Fail("Circular decoder table entry");
    stack_[depth_++] = v;
  }

  // Returns the next pixel, -1 when codes run out and -2 once the end code has been read. After a
  // clear, the first code that is not a clear is returned as the pixel directly.
  int DecodeNext() {
    if (ended_) return -2;
    int code = ReadCode(codeWidth_);
    if (code < 0) return code;
    if (code == clear_) {
      for (int c = 0; c < 4096; ++c) {
        prefixes_[c] = 0;
        suffixes_[c] = c < clear_ ? c : 0;
      }
      codeWidth_ = minCodeSize_ + 1;
      widenAt_ = 2 * clear_;
      nextFree_ = clear_ + 2;
      depth_ = 0;
      do code = ReadCode(codeWidth_);
      while (code == clear_);
      firstCode_ = prevCode_ = code;
      return code;
    }
    if (code == end_) {
      ended_ = true;
      if (!terminatorSeen_) SkipRest();
      return -2;
    }
    int incoming = code;
    // This code is not in the table yet: it decodes as the previous string plus that string's
    // first pixel.
    if (code >= nextFree_) {
      Push(firstCode_);
      code = prevCode_;
    }
    while (code >= clear_) {
      Push(suffixes_[code]);
      if (prefixes_[code] == code) Fail("Circular decoder table entry");
      code = prefixes_[code];
    }
    firstCode_ = suffixes_[code];
    Push(firstCode_);
    if (nextFree_ <= 4095) {
      prefixes_[nextFree_] = prevCode_;
      suffixes_[nextFree_] = firstCode_;
      ++nextFree_;
      // Example, minimum size 2: the width goes from 3 to 4 when nextFree_ reaches 8. Once
      // widenAt_ passes 4095 the width stays at 12.
      if (nextFree_ >= widenAt_ && widenAt_ <= 4095) {
        widenAt_ *= 2;
        ++codeWidth_;
      }
    }
    prevCode_ = incoming;
    // The stack holds the string in reverse order, so the top is its first pixel.
    return stack_[--depth_];
  }

  int NextPixel() { return depth_ > 0 ? stack_[--depth_] : DecodeNext(); }

  // Moves past the remaining sub-blocks and their zero terminator, stopping at the end of data.
  void SkipRest() {
    uint8_t n;
    while (ReadByte(n) && n != 0) pos_ = std::min(data_.size(), pos_ + n);
  }

  void Decode(std::vector<uint8_t>& pixels, size_t w, size_t h, bool interlaced,
              bool& codeSizeOutOfReach) {
    uint8_t size;
    // Empty data decodes nothing and raises no failure.
    if (!ReadByte(size)) return;
    if (size > 11) {
      codeSizeOutOfReach = true;
      return;
    }
    minCodeSize_ = size;
    clear_ = 1 << size;
    end_ = clear_ + 1;
    codeWidth_ = size + 1;
    widenAt_ = 2 * clear_;
    nextFree_ = clear_ + 2;
    bool overflow = false;
    if (!interlaced) {
      for (size_t i = 0; i < w * h; ++i) {
        int v = NextPixel();
        if (v < 0) break;
        pixels[i] = static_cast<uint8_t>(v);
      }
    } else {
      // Passes start at rows 0, 4, 2 and 1, with steps 8, 8, 4 and 2. The inner while also skips
      // any pass that has no rows in a short frame.
      size_t row = 0, step = 8;
      int pass = 0;
      bool stop = false;
      for (size_t r = 0; r < h && !stop; ++r) {
        for (size_t x = 0; x < w; ++x) {
          int v = NextPixel();
          if (v < 0) {
            stop = true;
            break;
          }
          pixels[row * w + x] = static_cast<uint8_t>(v);
        }
        row += step;
        while (row >= h && pass < 4) {
          if (pass > 0) step /= 2;
          ++pass;
          row = step / 2;
        }
      }
    }
    // If pixels are still stacked, no further code is read. Otherwise one more code is read, so an
    // end code right after the last pixel is taken in.
    overflow = depth_ > 0;
    if (!overflow) NextPixel();
    if (!ended_ && !terminatorSeen_ && !exhausted_) SkipRest();
  }

  const std::vector<uint8_t>& data_;
  size_t pos_;
  std::vector<std::string> warnings_;
  // Two bytes carried over plus up to 255 bytes of one sub-block.
  uint8_t buffer_[258] = {};
  int bitPos_ = 0, bitEnd_ = 0, byteEnd_ = 2;
  // dataEnded_ is set by a zero-length sub-block; exhausted_ is set when no length byte is left.
  bool dataEnded_ = false, terminatorSeen_ = false, exhausted_ = false, freshStart_ = true;
  bool ended_ = false;
  int minCodeSize_ = 0, clear_ = 0, end_ = 0, codeWidth_ = 0, widenAt_ = 0, nextFree_ = 0;
  int firstCode_ = 0, prevCode_ = 0;
  int prefixes_[4096] = {}, suffixes_[4096] = {};
  int stack_[8192] = {};
  int depth_ = 0;
};

}  // namespace zazav::testing
