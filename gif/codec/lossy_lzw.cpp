#include "gif/codec/lossy_lzw.h"

#include <algorithm>
#include <array>
#include <vector>

#include "gif/codec/gif_error.h"
#include "gif/codec/lzw_hash_table.h"

namespace zazav {

namespace {

// Which probe cycle of the hashed table's each slot belongs to (1 or 2; 0 for slot 0, which leads
// into the cycle of slot 8008): the compressor starts a new table when a string's cycle is full.
struct TCycles {
  std::array<uint8_t, THashTable::kSlotCount> of{};
  TCycles() {
    for (int32_t s = 1; of[static_cast<size_t>(s)] == 0; s = THashTable::NextSlot(s)) {
      of[static_cast<size_t>(s)] = 1;
    }
    for (size_t s = 1; s < of.size(); ++s) {
      if (of[s] == 0) of[s] = 2;
    }
  }
};
constexpr uint32_t kCycleLength = (THashTable::kSlotCount - 1) / 2;

}  // namespace

void MakeLossyLZWPixels(std::span<uint8_t> pixels, std::span<const TPaletteEntry> colors,
                        int pixelBits, int distance) {
  if (distance <= 0 || pixels.empty() || colors.empty()) return;
  const uint32_t codeSize = static_cast<uint32_t>(std::clamp(pixelBits, 2, 8));
  const uint32_t clearCode = 1u << codeSize;
  const uint32_t firstFree = clearCode + 2;
  const uint32_t colorCount = static_cast<uint32_t>(std::min<size_t>(colors.size(), clearCode));
  for (const uint8_t p : pixels) {
    if (p >= colorCount) RaiseGIFError("Color not in color table");
  }
  static const TCycles cycles;
  const bool trackCycles = 4093 - clearCode >= kCycleLength;
  const uint8_t cycleAfterZero = cycles.of[static_cast<size_t>(THashTable::NextSlot(0))];
  uint32_t cycleFill[3] = {0, 0, 0};

  // The table as a trie: each code's first child and next sibling (-1: none) and last pixel.
  std::vector<int16_t> firstChild(4096, -1), nextSibling(4096, -1);
  std::vector<uint8_t> suffix(4096, 0);
  const int64_t limit = static_cast<int64_t>(distance) * distance;
  uint32_t nextCode = firstFree;
  uint32_t current = pixels[0];
  // Error carried along the present string, in RGB levels × 4.
  int carry[3] = {0, 0, 0};
  for (size_t i = 1; i < pixels.size(); ++i) {
    const uint32_t c = pixels[i];
    const TPaletteEntry& want = colors[c];
    const int target[3] = {want.peRed + carry[0] / 4, want.peGreen + carry[1] / 4,
                           want.peBlue + carry[2] / 4};
    int best = -1;
    int64_t bestDistance = INT64_MAX;
    for (int child = firstChild[current]; child >= 0;
         child = nextSibling[static_cast<size_t>(child)]) {
      const uint8_t s = suffix[static_cast<size_t>(child)];
      const TPaletteEntry& e = colors[s];
      const int dr = e.peRed - target[0], dg = e.peGreen - target[1], db = e.peBlue - target[2];
      const int64_t d = int64_t{dr} * dr + int64_t{dg} * dg + int64_t{db} * db;
      if ((d <= limit || s == c) && d < bestDistance) {
        best = child;
        bestDistance = d;
      }
    }
    if (best >= 0) {
      const uint8_t s = suffix[static_cast<size_t>(best)];
      const TPaletteEntry& e = colors[s];
      carry[0] = 3 * (target[0] - e.peRed);
      carry[1] = 3 * (target[1] - e.peGreen);
      carry[2] = 3 * (target[2] - e.peBlue);
      pixels[i] = s;
      current = static_cast<uint32_t>(best);
      continue;
    }
    // The string ends: the compressor writes its code and enters it with c, unless the table has
    // no room, when a new table starts instead.
    bool noRoom = nextCode >= 4095;
    if (!noRoom && trackCycles && current >= clearCode) {
      uint32_t cycle = cycles.of[static_cast<size_t>(THashTable::HomeSlot(current, c))];
      if (cycle == 0 && cycleFill[0] != 0) cycle = cycleAfterZero;
      if (cycle != 0 && cycleFill[cycle] == kCycleLength) {
        noRoom = true;
      } else {
        ++cycleFill[cycle];
      }
    }
    if (noRoom) {
      std::fill(firstChild.begin(), firstChild.end(), int16_t{-1});
      nextCode = firstFree;
      cycleFill[0] = cycleFill[1] = cycleFill[2] = 0;
    } else {
      suffix[nextCode] = static_cast<uint8_t>(c);
      nextSibling[nextCode] = firstChild[current];
      firstChild[current] = static_cast<int16_t>(nextCode);
      ++nextCode;
    }
    current = c;
    carry[0] = carry[1] = carry[2] = 0;
  }
}

}  // namespace zazav
