#include "gif/lzw_encoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "colorreduce/dib.h"

namespace zazav {

// ---- THashTable ----

THashTable::THashTable() : slots_(new uint32_t[kSlotCount]) {
  Reset();
}

void THashTable::Reset() {
  std::memset(slots_.get(), 0xFF, sizeof(uint32_t) * kSlotCount);
}

// ---- TGIFEncoder ----

void TGIFEncoder::ColorNotInColorTable() {
  RaiseGIFError("Color not in color table");
}

void TGIFEncoder::EncodeFrame(TStream& outStream, int pixelBits, int frameWidth, int frameHeight,
                              bool useInterlace, const uint8_t* pixels, int paletteSize) {
  outStream_ = &outStream;
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
  useInterlace_ = useInterlace;
  pixels_ = pixels;
  paletteSize_ = paletteSize;
  // GIF codes start at 3 bits; pixels are bytes, so 8 is the most a frame needs.
  minCodeSize_ = static_cast<uint8_t>(std::clamp(pixelBits, 2, 8));
  pixelLimit_ = std::min(paletteSize_, 1 << minCodeSize_);

  startCodeWidth_ = minCodeSize_ + 1;
  outStream.WriteBuffer(&minCodeSize_, 1);

  codeWidth_ = startCodeWidth_;
  codeLimit_ = static_cast<uint16_t>((1 << codeWidth_) - 1);
  clearCodeValue_ = static_cast<uint16_t>(1 << minCodeSize_);
  endCodeValue_ = static_cast<uint16_t>(clearCodeValue_ + 1);
  firstFreeCode_ = static_cast<uint16_t>(clearCodeValue_ + 2);
  bitAccumulator_ = 0;
  bitCount_ = 0;
  justCleared_ = false;

  const bool hasPixels = pixels != nullptr && frameWidth > 0 && frameHeight > 0;
  rows_ = TInterlaceRows(hasPixels ? frameHeight : 0, useInterlace);
  walkDone_ = !hasPixels;

  // On failure the writer's destructor still writes the sub-block in progress; no end code and no
  // terminator follow.
  {
    TGIFWriter writer(outStream);
    blockWriter_ = &writer;
    struct Detach {
      TGIFWriter*& writer;
      ~Detach() { writer = nullptr; }
    } detach{blockWriter_};
    if (hasPixels) EncodePixels();
    PutCode(endCodeValue_);
    writer.Flush();
  }
  const uint8_t terminator = 0;
  outStream.WriteBuffer(&terminator, 1);
}

void TGIFEncoder::PutCode(int code) {
  PackCode(code);
}

void TGIFEncoder::EmitClearCode() {
  justCleared_ = true;
  PutCode(clearCodeValue_);
}

bool TGIFEncoder::NextSegment(const uint8_t*& begin, const uint8_t*& end) {
  if (walkDone_) return false;
  const size_t width = static_cast<size_t>(frameWidth_);
  if (!useInterlace_) {
    walkDone_ = true;
    begin = pixels_;
    end = pixels_ + width * static_cast<size_t>(frameHeight_);
    return true;
  }
  int64_t row = 0;
  if (!rows_.Next(row)) {
    walkDone_ = true;
    return false;
  }
  begin = pixels_ + static_cast<size_t>(row) * width;
  end = begin + width;
  return true;
}

// ---- TLZWEncoder ----

void TLZWEncoder::PutCode(int code) {
  PutLZWCode(code);
}

void TLZWEncoder::ClearTable() {
  justCleared_ = true;
  PutLZWCode(clearCodeValue_);
  table_->Reset();
  nextCode_ = static_cast<uint16_t>(clearCodeValue_ + 2);
}

void TLZWEncoder::EmitClearCode() {
  ClearTable();
}

namespace {

// Output of the compressor: codes are packed into a 64-bit accumulator, stored four bytes at a
// time into a local buffer and handed to the block writer in large writes. The bytes are those
// of the one-code-at-a-time packer.
constexpr size_t kCodeBufferSize = 4096;

// Appends code to the accumulator; stores a full 32-bit word. Returns the new write position.
inline uint8_t* PackInto(uint8_t* out, uint64_t& accumulator, uint32_t& bitCount, uint32_t code,
                         uint32_t width) {
  accumulator |= static_cast<uint64_t>(code) << bitCount;
  bitCount += width;
  if (bitCount >= 32) {
    const uint32_t word = static_cast<uint32_t>(accumulator);
    out[0] = static_cast<uint8_t>(word);
    out[1] = static_cast<uint8_t>(word >> 8);
    out[2] = static_cast<uint8_t>(word >> 16);
    out[3] = static_cast<uint8_t>(word >> 24);
    out += 4;
    accumulator >>= 32;
    bitCount -= 32;
  }
  return out;
}

}  // namespace

void TLZWEncoder::EncodePixels() {
  table_ = std::make_unique<THashTable>();
  uint32_t* const slots = table_->Slots();
  // Strings of a single pixel followed by a pixel are looked up in a direct table (zero: none);
  // longer strings in the hash table. Either way a string has the code any LZW table gives it.
  const uint32_t clearCode = clearCodeValue_;
  std::vector<uint16_t> pairs(static_cast<size_t>(clearCode) << 8, 0);
  std::vector<uint32_t> pairsUsed(4096);
  uint32_t pairsUsedCount = 0;

  uint8_t buffer[kCodeBufferSize + 8];
  uint8_t* out = buffer;
  uint64_t accumulator = bitAccumulator_;
  uint32_t bitCount = static_cast<uint32_t>(bitCount_);
  uint32_t width = static_cast<uint32_t>(codeWidth_);
  uint32_t limit = codeLimit_;
  uint32_t nextCode = nextCode_;
  const uint32_t startWidth = static_cast<uint32_t>(startCodeWidth_);
  const uint32_t firstFree = clearCode + 2;
  const uint32_t pixelLimit = static_cast<uint32_t>(pixelLimit_);
  uint32_t current = 0;
  bool failed = false;
  const uint8_t* p = nullptr;
  const uint8_t* end = nullptr;

  // Every frame's data starts with a clear code; later ones follow a full table.
  out = PackInto(out, accumulator, bitCount, clearCode, width);
  width = startWidth;
  limit = (1u << width) - 1;
  nextCode = firstFree;

  // Pixels are checked a segment at a time, ahead of coding: the codes written before a pixel
  // outside the colour table are those of the pixels before it.
  const auto firstBad = [pixelLimit](const uint8_t* from, const uint8_t* to) {
    if (pixelLimit >= 256) return to;
    return std::find_if(from, to, [pixelLimit](uint8_t v) { return v >= pixelLimit; });
  };
  if (NextSegment(p, end)) {
    const uint8_t* stop = firstBad(p, end);
    if (stop == p) {
      failed = true;
    } else {
      current = *p++;
      for (;;) {
        for (; p != stop; ++p) {
          const uint32_t c = *p;
          uint32_t* slotEntry = nullptr;
          uint32_t pairIndex = 0;
          if (current < clearCode) {
            pairIndex = (current << 8) | c;
            const uint32_t child = pairs[pairIndex];
            if (child != 0) {
              current = child;
              continue;
            }
          } else {
            const uint32_t key = (current << 8) | c;
            int32_t slot = THashTable::HomeSlot(current, c);
            int32_t probes = 0;
            for (;;) {
              const uint32_t entry = slots[slot];
              if ((entry >> 12) == key) {
                current = entry & 0xFFF;
                goto next_pixel;
              }
              if ((entry >> 12) == 0xFFFFFu) {
                slotEntry = &slots[slot];
                break;
              }
              slot = THashTable::NextSlot(slot);
              // A whole probe cycle without an empty slot leaves slotEntry empty: no room.
              if (++probes == THashTable::kSlotCount) break;
            }
          }
          // The string ends here: write its code; the width grows once the next code to assign
          // no longer fits.
          out = PackInto(out, accumulator, bitCount, current, width);
          if (nextCode > limit) {
            ++width;
            limit = width == 12 ? 4096 : (1u << width) - 1;
          }
          if (nextCode >= 4095 || (current >= clearCode && slotEntry == nullptr)) {
            // The table is full (4095 is never assigned), or the key's probe cycle has no room:
            // a clear code at the present width, and a new table; this string is not entered.
            out = PackInto(out, accumulator, bitCount, clearCode, width);
            width = startWidth;
            limit = (1u << width) - 1;
            nextCode = firstFree;
            table_->Reset();
            for (uint32_t i = 0; i < pairsUsedCount; ++i) pairs[pairsUsed[i]] = 0;
            pairsUsedCount = 0;
          } else if (current < clearCode) {
            pairs[pairIndex] = static_cast<uint16_t>(nextCode++);
            pairsUsed[pairsUsedCount++] = pairIndex;
          } else {
            *slotEntry = (((current << 8) | c) << 12) | nextCode++;
          }
          current = c;
          if (out >= buffer + kCodeBufferSize) {
            blockWriter_->Write(buffer, static_cast<size_t>(out - buffer));
            out = buffer;
          }
        next_pixel:;
        }
        if (stop != end) {
          failed = true;
          break;
        }
        if (!NextSegment(p, end)) break;
        stop = firstBad(p, end);
      }
      if (!failed) {
        out = PackInto(out, accumulator, bitCount, current, width);
        if (nextCode > limit) {
          ++width;
          limit = width == 12 ? 4096 : (1u << width) - 1;
        }
      }
    }
  }

  // Whole bytes go to the block writer; the bits of an incomplete byte stay for the end code.
  while (bitCount >= 8) {
    *out++ = static_cast<uint8_t>(accumulator);
    accumulator >>= 8;
    bitCount -= 8;
  }
  blockWriter_->Write(buffer, static_cast<size_t>(out - buffer));
  bitAccumulator_ = static_cast<uint32_t>(accumulator);
  bitCount_ = static_cast<int32_t>(bitCount);
  codeWidth_ = static_cast<int32_t>(width);
  codeLimit_ = static_cast<uint16_t>(limit);
  nextCode_ = static_cast<uint16_t>(nextCode);
  currentString_ = static_cast<uint16_t>(current);
  justCleared_ = false;
  table_.reset();
  if (failed) ColorNotInColorTable();
}

}  // namespace zazav
