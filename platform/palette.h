// Logical palettes of up to 256 entries, shared by handle.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/color.h"

namespace zazav {

inline constexpr uint8_t PC_NOCOLLAPSE = 4;

struct TPaletteEntry {
  uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
  friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

// A colour-table quad as stored in a device-independent bitmap: blue, green, red, reserved.
struct TRGBQuad {
  uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
  friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

// The logical-palette record a palette is created from.
struct TLogPalette {
  uint16_t palVersion = 0x300;
  uint16_t palNumEntries = 0;
  std::array<TPaletteEntry, 256> palPalEntry{};
};

// An immutable-size palette object. Entries may be changed in place (SetEntries).
class TPalette {
 public:
  explicit TPalette(std::span<const TPaletteEntry> entries);

  int Count() const { return static_cast<int>(entries_.size()); }
  const TPaletteEntry& Entry(int index) const { return entries_[static_cast<size_t>(index)]; }
  std::span<const TPaletteEntry> Entries() const { return entries_; }
  // Replaces entries start.. start+count-1 (clipped to the palette); returns entries changed.
  int SetEntries(int start, std::span<const TPaletteEntry> entries);

  // Index of the entry nearest to the colour: the smallest squared RGB distance, the lowest
  // index among equally near entries. 0 for an empty palette.
  int NearestIndex(TColor color) const;

 private:
  std::vector<TPaletteEntry> entries_;
};

// A palette "handle": shared; nullptr is the zero handle.
using HPALETTE = std::shared_ptr<TPalette>;

// Creates a palette from a logical-palette record (version 0x300, 1–256 entries). Returns nullptr
// when the record is not valid.
HPALETTE CreatePalette(const TLogPalette& logPalette);
HPALETTE CreatePaletteFromEntries(std::span<const TPaletteEntry> entries);
// Number of entries; 0 for the zero handle.
int PaletteEntryCount(const HPALETTE& palette);
// Copies up to count entries from start into out; returns how many were copied.
int GetPaletteEntries(const HPALETTE& palette, int start, int count, TPaletteEntry* out);
// Nearest entry as TPalette::NearestIndex; −1 for the zero handle (CLR_INVALID).
int GetNearestPaletteIndex(const HPALETTE& palette, TColor color);
// A new palette with the same entries (nullptr for nullptr).
HPALETTE CopyPalette(const HPALETTE& palette);

// The 20 static colours of the stock default palette: entries 0–9 then the 10 high ones.
const std::array<TPaletteEntry, 20>& DefaultPaletteColors();
// The shared stock default palette (20 entries). Callers must not change it.
HPALETTE GetStockDefaultPalette();
// A new 256-entry halftone palette: the 20 static colours in slots 0–9 and 246–255 and a
// 6×6×6 colour cube plus grey steps between them.
HPALETTE CreateHalftonePalette();
// The 16 colours of the classic VGA palette (used when a picture is reduced to 4 bits).
HPALETTE CreateVGAPalette();

}  // namespace zazav
