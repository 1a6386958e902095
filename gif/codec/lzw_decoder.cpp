#include "gif/codec/lzw_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "gif/codec/gif_error.h"
#include "gif/codec/interlace_rows.h"
#include "platform/exceptions.h"

namespace zazav {

namespace {
[[noreturn]] void CircularEntry() {
  RaiseGIFError("Circular decoder table entry");
}
}  // namespace

TLZWDecoder::TLZWDecoder(TStream& in, const TWarning& warning) : in_(in), warning_(warning) {}

bool TLZWDecoder::Refill() {
  if (dataEnded_) {
    if (bitPos_ >= bitEnd_) Warn("Decoder bit buffer under-run");
    return false;
  }
  if (streamExhausted_) return false;
  // The last two bytes stay: a code that started there continues in the new sub-block.
  buffer_[0] = buffer_[byteEnd_ - 2];
  buffer_[1] = buffer_[byteEnd_ - 1];
  uint8_t size = 0;
  if (in_.Read(&size, 1) != 1) {
    streamExhausted_ = true;
    return false;
  }
  ++streamPosition_;
  size_t count = size;
  if (count == 0) {
    dataEnded_ = true;
    terminatorSeen_ = true;
  } else {
    const int64_t left = streamSize_ - streamPosition_;
    if (static_cast<int64_t>(count) > left) {
      Warn("Premature end of data");
      count = left > 0 ? static_cast<size_t>(left) : 0;
    }
    if (count > 0 && in_.Read(buffer_ + 2, count) != count) RaiseGIFError("Premature end of data");
    streamPosition_ += static_cast<int64_t>(count);
  }
  byteEnd_ = static_cast<uint32_t>(count) + 2;
  bitPos_ = bitPos_ - bitEnd_ + 16;
  bitEnd_ = byteEnd_ * 8;
  // Like the refill of a well-formed stream, the code is taken from what is there now, even when
  // a short last sub-block leaves it incomplete.
  return true;
}

void TLZWDecoder::ResetTable() {
  // Entries above nextFree_ were never defined since the last reset.
  const int top = std::min(nextFree_, 4096);
  for (int c = clearCodeValue_; c < top; ++c) {
    prefixes_[c] = 0;
    suffixes_[c] = 0;
    lengths_[c] = 0;
  }
  codeWidth_ = minCodeSize_ + 1;
  widenAt_ = 2 * clearCodeValue_;
  nextFree_ = clearCodeValue_ + 2;
}

void TLZWDecoder::SkipSubBlocks() {
  uint8_t size = 0;
  while (in_.Read(&size, 1) == 1 && size != 0) in_.Seek(size, TSeekOrigin::soCurrent);
}

size_t TLZWDecoder::WalkString(int code, size_t pushedBefore, uint8_t* out, size_t pos,
                               size_t limit, uint8_t& first) {
  if (code < clearCodeValue_) {
    first = suffixes_[code];
    if (pos < limit) out[pos] = first;
    return 1;
  }
  const size_t known = lengths_[code];
  if (known != 0) {
    const uint8_t* source = out + offsets_[code];
    first = source[0];
    if (pos < limit) std::memcpy(out + pos, source, std::min(known, limit - pos));
    return known;
  }
  // Walk the prefix chain onto the stack (last pixel first); damaged data can make the chain
  // loop, which the stack's size catches.
  size_t depth = pushedBefore;
  int c = code;
  while (c >= clearCodeValue_) {
    if (depth >= kPixelStackSize) CircularEntry();
    stack_[depth++] = suffixes_[c];
    if (prefixes_[c] == c) CircularEntry();
    c = prefixes_[c];
  }
  if (depth >= kPixelStackSize) CircularEntry();
  first = suffixes_[c];
  stack_[depth++] = first;
  const size_t length = depth - pushedBefore;
  if (pos < limit) {
    const size_t n = std::min(length, limit - pos);
    for (size_t i = 0; i < n; ++i) out[pos + i] = stack_[depth - 1 - i];
  }
  return length;
}

int64_t TLZWDecoder::DecodeNext(uint8_t* out, size_t pos, size_t limit) {
  if (endCodeMet_) return -2;
  int code;
  if (freshStart_) {
    // Every frame starts with a table reset, whether or not its data begins with a clear code.
    freshStart_ = false;
    code = clearCodeValue_;
  } else {
    code = ReadCode(codeWidth_);
  }
  if (code < 0) return -1;

  if (code == clearCodeValue_) {
    ResetTable();
    do {
      code = ReadCode(codeWidth_);
    } while (code == clearCodeValue_);
    if (code < 0) return -1;
    // The first code after a clear is taken as the pixel itself, whatever its value.
    firstCode_ = static_cast<uint8_t>(code);
    prevCode_ = code;
    prevOffset_ = pos;
    prevLength_ = 1;
    prevExact_ = code < clearCodeValue_;
    if (pos < limit) out[pos] = static_cast<uint8_t>(code);
    return 1;
  }

  if (code == endCodeValue_) {
    endCodeMet_ = true;
    if (!terminatorSeen_) SkipSubBlocks();
    return -2;
  }

  const int incoming = code;
  uint8_t first = 0;
  size_t length;
  bool exact;
  if (code >= nextFree_) {
    // The code being defined right now: the previous string plus its own first pixel.
    length = WalkString(prevCode_, 1, out, pos, limit, first) + 1;
    if (pos + length - 1 < limit) out[pos + length - 1] = firstCode_;
    exact = prevExact_ && incoming == nextFree_ && firstCode_ == first;
  } else {
    length = WalkString(code, 0, out, pos, limit, first);
    exact = code < clearCodeValue_ || lengths_[code] != 0;
  }
  if (AddEntry(nextFree_, widenAt_, static_cast<uint32_t>(prevCode_), first, prevExact_,
               prevOffset_, prevLength_)) {
    ++codeWidth_;
  }
  firstCode_ = first;
  prevCode_ = incoming;
  prevOffset_ = pos;
  prevLength_ = length;
  prevExact_ = exact;
  return static_cast<int64_t>(length);
}

namespace {
// Copies count bytes from earlier output (source + count <= target) in 8-byte steps.
inline void CopyString(uint8_t* target, const uint8_t* source, size_t count) {
  for (size_t i = 0; i < count; i += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, source + i, 8);
    std::memcpy(target + i, &chunk, 8);
  }
}
}  // namespace

size_t TLZWDecoder::DecodeStrings(uint8_t* out, size_t total, bool& overflow) {
  size_t pos = 0;
  // The common codes are handled here with the state in locals; the rest goes through
  // DecodeNext with the state written back.
  uint32_t bitPos = bitPos_;
  uint32_t width = static_cast<uint32_t>(codeWidth_);
  uint32_t mask = (1u << width) - 1;
  uint32_t nextFree = static_cast<uint32_t>(nextFree_);
  uint32_t widenAt = static_cast<uint32_t>(widenAt_);
  uint32_t prevCode = static_cast<uint32_t>(prevCode_);
  uint8_t firstCode = firstCode_;
  size_t prevOffset = prevOffset_;
  size_t prevLength = prevLength_;
  bool prevExact = prevExact_;
  const uint32_t clearCode = static_cast<uint32_t>(clearCodeValue_);
  const uint32_t endCode = clearCode + 1;
  const auto save = [&] {
    bitPos_ = bitPos;
    codeWidth_ = static_cast<int>(width);
    nextFree_ = static_cast<int>(nextFree);
    widenAt_ = static_cast<int>(widenAt);
    prevCode_ = static_cast<int>(prevCode);
    firstCode_ = firstCode;
    prevOffset_ = prevOffset;
    prevLength_ = prevLength;
    prevExact_ = prevExact;
  };
  const auto load = [&] {
    bitPos = bitPos_;
    width = static_cast<uint32_t>(codeWidth_);
    mask = (1u << width) - 1;
    nextFree = static_cast<uint32_t>(nextFree_);
    widenAt = static_cast<uint32_t>(widenAt_);
    prevCode = static_cast<uint32_t>(prevCode_);
    firstCode = firstCode_;
    prevOffset = prevOffset_;
    prevLength = prevLength_;
    prevExact = prevExact_;
  };

  while (pos < total) {
    if (!freshStart_ && !endCodeMet_ && bitPos + width < bitEnd_) {
      uint32_t bits;
      std::memcpy(&bits, buffer_ + (bitPos >> 3), 4);
      const uint32_t code = (bits >> (bitPos & 7)) & mask;
      uint8_t first;
      size_t length;
      bool exact;
      if (code < clearCode) {
        first = static_cast<uint8_t>(code);
        out[pos] = first;
        length = 1;
        exact = true;
      } else if (code > endCode && code < nextFree && lengths_[code] != 0 &&
                 pos + lengths_[code] + 8 <= total) {
        length = lengths_[code];
        const uint8_t* source = out + offsets_[code];
        first = source[0];
        CopyString(out + pos, source, length);
        exact = true;
      } else if (code == nextFree && prevExact && pos + prevLength + 9 <= total) {
        // The code being defined now: the previous string and its first pixel.
        const uint8_t* source = out + prevOffset;
        first = source[0];
        CopyString(out + pos, source, prevLength);
        out[pos + prevLength] = firstCode;
        length = prevLength + 1;
        exact = firstCode == first;
      } else {
        goto slow;
      }
      bitPos += width;
      if (AddEntry(nextFree, widenAt, prevCode, first, prevExact, prevOffset, prevLength)) {
        ++width;
        mask = (1u << width) - 1;
      }
      firstCode = first;
      prevCode = code;
      prevOffset = pos;
      prevLength = length;
      prevExact = exact;
      pos += length;
      continue;
    }
  slow:
    save();
    const int64_t n = DecodeNext(out, pos, total);
    load();
    if (n < 0) break;
    pos += static_cast<size_t>(n);
    if (pos > total) {
      overflow = true;
      pos = total;
    }
  }
  save();
  return pos;
}

void TLZWDecoder::Decode(uint8_t* pixels, int width, int height, bool interlaced) {
  uint8_t codeSize = 0;
  if (in_.Read(&codeSize, 1) != 1) return;
  // A stream does not change while it is read: its size and our position are kept here rather
  // than asked for at every sub-block (a seek each on a file).
  streamSize_ = in_.Size();
  streamPosition_ = in_.Position();
  // Codes are at most 12 bits, and a larger root alphabet would leave no code for a string. Sizes
  // below 2, which GIF encoders do not write, decode by the same steps as any other.
  if (codeSize > 11) RaiseGIFError("Invalid GIF data");
  minCodeSize_ = codeSize;
  clearCodeValue_ = 1 << minCodeSize_;
  endCodeValue_ = clearCodeValue_ + 1;
  for (int c = 0; c < clearCodeValue_; ++c) {
    prefixes_[c] = 0;
    suffixes_[c] = static_cast<uint8_t>(c);
  }
  nextFree_ = 4096;  // the first reset clears the whole table
  ResetTable();

  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  const size_t h = height > 0 ? static_cast<size_t>(height) : 0;
  const size_t total = pixels != nullptr ? w * h : 0;
  // Strings are copied from earlier output, so an interlaced frame is decoded in stream order
  // first and its rows put in place afterwards.
  std::vector<uint8_t> streamOrder;
  uint8_t* out = pixels;
  if (interlaced && total > 0) {
    try {
      streamOrder.resize(total);
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory();
    }
    out = streamOrder.data();
  }

  bool overflow = false;
  const uint8_t fill = total > 0 ? pixels[total - 1] : 0;
  const size_t pos = DecodeStrings(out, total, overflow);
  // Bytes after the last string that the 8-byte copies may have touched get the fill value back.
  if (out == pixels) {
    for (size_t i = pos; i < total && i < pos + 8; ++i) pixels[i] = fill;
  }

  if (out != pixels) {
    TInterlaceRows rows(static_cast<int64_t>(h), true);
    int64_t row = 0;
    for (size_t done = 0; done < pos && rows.Next(row); done += w) {
      std::memcpy(pixels + static_cast<size_t>(row) * w, out + done, std::min(w, pos - done));
    }
  }

  // For well-formed data the next code is the end code, which brings the stream to the end of
  // the block. Whatever else the data holds, the stream is left just after the terminator.
  if (!overflow) DecodeNext(out, pos, pos);
  if (!endCodeMet_ && !terminatorSeen_ && !streamExhausted_) SkipSubBlocks();
}

}  // namespace zazav
