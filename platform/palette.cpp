/*
 * Holds logical palettes as vectors of at most 256 entries behind shared-pointer handles, built
 * from a logical-palette record, an entry span or fixed colour tables. The free functions return
 * 0, -1 or nullptr for a null handle instead of failing. The colour tables are function-local
 * statics built once. The stock palette object is shared by every caller, while halftone, VGA and
 * copied palettes are new objects on each call.
 */
#include "platform/palette.h"

#include <algorithm>

namespace zazav {

TPalette::TPalette(std::span<const TPaletteEntry> entries)
    : entries_(entries.begin(), entries.begin() + std::min<size_t>(entries.size(), 256)) {}

int TPalette::SetEntries(int start, std::span<const TPaletteEntry> entries) {
  // A start outside the palette changes nothing, and the palette never grows. With 20 entries,
  // start 18 and 5 given, only 2 are copied.
  if (start < 0 || start >= Count()) return 0;
  const int n = std::min(static_cast<int>(entries.size()), Count() - start);
  std::copy_n(entries.begin(), n, entries_.begin() + start);
  return n;
}

int TPalette::NearestIndex(TColor color) const {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  int best = 0;
  // Starts above any reachable distance, which is at most 3 × 255² = 195075.
  int bestDistance = 0x7FFFFFFF;
  for (int i = 0; i < Count(); ++i) {
    const TPaletteEntry& e = entries_[static_cast<size_t>(i)];
    const int dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
    const int d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index among equal distances, and only an exact match
    // ends the search early. For (130, 0, 0) against the VGA colours, entry 1 (128, 0, 0) gives
    // distance 4.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

HPALETTE CreatePalette(const TLogPalette& logPalette) {
  if (logPalette.palVersion != 0x300 || logPalette.palNumEntries == 0 ||
      logPalette.palNumEntries > 256) {
    return nullptr;
  }
  return std::make_shared<TPalette>(
      std::span<const TPaletteEntry>(logPalette.palPalEntry.data(), logPalette.palNumEntries));
}

HPALETTE CreatePaletteFromEntries(std::span<const TPaletteEntry> entries) {
  if (entries.empty()) return nullptr;
  return std::make_shared<TPalette>(entries);
}

int PaletteEntryCount(const HPALETTE& palette) {
  return palette ? palette->Count() : 0;
}

int GetPaletteEntries(const HPALETTE& palette, int start, int count, TPaletteEntry* out) {
  // Returns 0 without touching out for a null handle, a non-positive count or a start outside the
  // palette. Otherwise out must hold min(count, Count() - start) entries: 5 for start 15 and count
  // 10 on 20 entries.
  if (!palette || start < 0 || count <= 0 || start >= palette->Count()) return 0;
  const int n = std::min(count, palette->Count() - start);
  for (int i = 0; i < n; ++i) out[i] = palette->Entry(start + i);
  return n;
}

int GetNearestPaletteIndex(const HPALETTE& palette, TColor color) {
  return palette ? palette->NearestIndex(color) : -1;
}

HPALETTE CopyPalette(const HPALETTE& palette) {
  return palette ? std::make_shared<TPalette>(palette->Entries()) : nullptr;
}

const std::array<TPaletteEntry, 20>& DefaultPaletteColors() {
  static const std::array<TPaletteEntry, 20> colors = {{
      {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
      {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
      {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
      {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
      {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
  }};
  return colors;
}

HPALETTE GetStockDefaultPalette() {
  // Built once on the first call. Every caller gets the same object, so a SetEntries through any
  // handle shows in all of them.
  static const HPALETTE stock = std::make_shared<TPalette>(DefaultPaletteColors());
  return stock;
}

HPALETTE CreateHalftonePalette() {
  std::array<TPaletteEntry, 256> entries{};
  const auto& stock = DefaultPaletteColors();
  for (int i = 0; i < 10; ++i) {
    entries[static_cast<size_t>(i)] = stock[static_cast<size_t>(i)];
    entries[static_cast<size_t>(246 + i)] = stock[static_cast<size_t>(10 + i)];
  }
  // The 6×6×6 cube fills slots 10–225 with channel levels 0, 51, 102, 153, 204 and 255, red
  // varying slowest.
  size_t slot = 10;
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        entries[slot++] = {static_cast<uint8_t>(51 * r), static_cast<uint8_t>(51 * g),
                           static_cast<uint8_t>(51 * b), 0};
      }
    }
  }
  for (int k = 1; slot < 246; ++k) {  // 20 grey steps between black and white
    // Slots 226–245 take k from 1 to 20. k = 1 gives 12 and k = 20 gives 242, so no step repeats
    // black or white.
    const auto grey = static_cast<uint8_t>(k * 255 / 21);
    entries[slot++] = {grey, grey, grey, 0};
  }
  return std::make_shared<TPalette>(entries);
}

HPALETTE CreateVGAPalette() {
  static const std::array<TPaletteEntry, 16> vga = {{
      {0, 0, 0, 0},
      {128, 0, 0, 0},
      {0, 128, 0, 0},
      {128, 128, 0, 0},
      {0, 0, 128, 0},
      {128, 0, 128, 0},
      {0, 128, 128, 0},
      {128, 128, 128, 0},
      {192, 192, 192, 0},
      {255, 0, 0, 0},
      {0, 255, 0, 0},
      {255, 255, 0, 0},
      {0, 0, 255, 0},
      {255, 0, 255, 0},
      {0, 255, 255, 0},
      {255, 255, 255, 0},
  }};
  return std::make_shared<TPalette>(vga);
}

}  // namespace zazav
