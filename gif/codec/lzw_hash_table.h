// The hashed string table of the LZW compressor's clear rule: where a string would be stored in an
// open-addressing table of 8009 slots, and when that table finds no room for it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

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

// Open-addressing string table: 8009 slots of 32 bits. An occupied slot holds key << 12 | code
// (key = prefix code × 256 + pixel, 20 bits; code 12 bits); a slot whose upper 20 bits are all ones
// is empty. The LZW compressor keeps its strings in a trie, but starts a new table exactly where
// this one would find a probe cycle full; it uses the probe sequence (HomeSlot, NextSlot) for that.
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

}  // namespace zazav
