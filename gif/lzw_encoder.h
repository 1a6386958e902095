// The GIF image data encoders' common base (frame walk, bit packer, block writer) and the LZW
// compressor with its hashed string table.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "gif/gif_writer.h"
#include "platform/stream.h"

namespace zazav {

namespace lzw_detail {
// (((prefix << 8) ^ (prefix << 4)) without its low byte) mod 8009, for every 12-bit prefix.
constexpr std::array<uint16_t, 4096> MakePrefixSlotBases() {
  std::array<uint16_t, 4096> bases{};
  for (uint32_t prefix = 0; prefix < 4096; ++prefix) {
    bases[prefix] = static_cast<uint16_t>((((prefix << 8) ^ (prefix << 4)) & ~0xFFu) % 8009);
  }
  return bases;
}
inline constexpr std::array<uint16_t, 4096> kPrefixSlotBase = MakePrefixSlotBases();
}  // namespace lzw_detail

// Open-addressing string table of the LZW compressor: 8009 slots of 32 bits. An occupied slot
// holds key << 12 | code (key = prefix code × 256 + pixel, 20 bits; code 12 bits); a slot whose
// upper 20 bits are all ones is empty.
class THashTable {
 public:
  static constexpr int32_t kSlotCount = 8009;

  THashTable();
  THashTable(const THashTable&) = delete;
  THashTable& operator=(const THashTable&) = delete;

  void Reset();
  // Stores code under key in the first empty slot of the key's probe sequence. Returns false,
  // storing nothing, when the sequence runs through a whole cycle without meeting an empty slot.
  bool AddCode(uint32_t key, uint32_t code) {
    int32_t slot = HomeSlot(key);
    for (int32_t probes = 0; probes < kSlotCount; ++probes) {
      if (IsEmpty(slots_[slot])) {
        StoreAt(slot, key, code);
        return true;
      }
      slot = NextSlot(slot);
    }
    return false;
  }
  // The code stored under key, or -1.
  int32_t FindCode(uint32_t key) const {
    const int32_t slot = FindSlot(key);
    if (slot < 0 || IsEmpty(slots_[slot])) return -1;
    return static_cast<int32_t>(slots_[slot] & 0xFFF);
  }

  // The slot that holds key, else the first empty slot of its probe sequence, else -1 (a whole
  // cycle without either). Storing into the empty slot found is what AddCode does.
  int32_t FindSlot(uint32_t key) const {
    int32_t slot = HomeSlot(key);
    // From any slot the sequence closes after at most 4004 steps; kSlotCount bounds any cycle.
    for (int32_t probes = 0; probes < kSlotCount; ++probes) {
      const uint32_t entry = slots_[slot];
      if ((entry >> 12) == key || IsEmpty(entry)) return slot;
      slot = NextSlot(slot);
    }
    return -1;
  }
  // Stores code under key in the given slot.
  void StoreAt(int32_t slot, uint32_t key, uint32_t code) {
    slots_[slot] = (key << 12) | (code & 0xFFF);
  }

  // The slots themselves, for the compressor's inner loop (which probes like FindSlot).
  uint32_t* Slots() { return slots_.get(); }

  // The home slot of key = prefix × 256 + pixel without a division: (key ^ key >> 4) is
  // ((prefix << 8) ^ (prefix << 4)) with pixel ^ (pixel >> 4) in its low byte, so its remainder
  // is that of the upper part (from a table) plus the low byte, less 8009 when past it.
  static int32_t HomeSlot(uint32_t prefix, uint32_t pixel) {
    int32_t slot = lzw_detail::kPrefixSlotBase[prefix] +
                   static_cast<int32_t>(((prefix & 15) << 4) ^ pixel ^ (pixel >> 4));
    return slot >= kSlotCount ? slot - kSlotCount : slot;
  }
  static int32_t HomeSlot(uint32_t key) {
    return static_cast<int32_t>((key ^ (key >> 4)) % kSlotCount);
  }
  // Probe step: s - (8009 - s), wrapped; that is 2s mod 8009, and 8008 after slot 0.
  static int32_t NextSlot(int32_t slot) {
    slot -= slot == 0 ? 1 : kSlotCount - slot;
    return slot < 0 ? slot + kSlotCount : slot;
  }

 private:
  static bool IsEmpty(uint32_t entry) { return (entry >> 12) == 0xFFFFFu; }

  std::unique_ptr<uint32_t[]> slots_;
};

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
  virtual void PutCode(int code);
  virtual void EmitClearCode();
  virtual void EncodePixels() = 0;

  // Walks the frame in storage order: each call gives the next run of pixels that lie next to each
  // other in the buffer (the whole frame when not interlaced, else one row). False at the end.
  bool NextSegment(const uint8_t*& begin, const uint8_t*& end);

  // The bit packer without virtual dispatch (what the base PutCode does).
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
  uint16_t codeLimit_ = 0;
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
  void PutCode(int code) override;
  void EmitClearCode() override;
  void EncodePixels() override;

 private:
  void PutLZWCode(int code) {
    PackCode(code);
    if (nextCode_ > codeLimit_ || justCleared_) {
      if (justCleared_) {
        codeWidth_ = startCodeWidth_;
        codeLimit_ = static_cast<uint16_t>((1 << codeWidth_) - 1);
        justCleared_ = false;
      } else {
        ++codeWidth_;
        codeLimit_ = static_cast<uint16_t>(codeWidth_ == 12 ? 4096 : (1 << codeWidth_) - 1);
      }
    }
  }
  void ClearTable();

  uint16_t currentString_ = 0;
  uint16_t nextCode_ = 0;
};

}  // namespace zazav
