// Colour lookups: map a true colour to the index of a palette entry.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/palette.h"

namespace zazav {

// Which concrete lookup an object is, so that pixel loops can call it without a virtual call.
enum class TLookupKind : uint8_t { lkOther, lkSlow, lkNetscape, lkGrayScale, lkMonochrome };

// Maps a colour to a palette index and gives back the colour of the chosen entry.
class TColorLookup {
 public:
  // The base ignores the palette and has no colours.
  explicit TColorLookup(const HPALETTE& palette) {}
  virtual ~TColorLookup() = default;
  TColorLookup(const TColorLookup&) = delete;
  TColorLookup& operator=(const TColorLookup&) = delete;

  // How many palette colours the lookup can return; 0: it has no palette to work with.
  int ColorCount() const { return colorCount_; }
  TLookupKind Kind() const { return kind_; }

  // Index of the entry chosen for (red, green, blue); out values receive that entry's colour.
  virtual uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                               uint8_t& outGreen, uint8_t& outBlue) = 0;

 protected:
  TColorLookup(TLookupKind kind, int colorCount) : colorCount_(colorCount), kind_(kind) {}
  int colorCount_ = 0;

 private:
  TLookupKind kind_ = TLookupKind::lkOther;
};

// The nearest entry of any palette: smallest squared RGB distance, lowest index among equally near
// entries, over every entry the palette reports (at most the first 256) -- the same answer as
// GetNearestPaletteIndex. The search is exact but fast: colour space is cut into cells of 8×8×8,
// and each cell, when first met, gets the list of the only entries that can be nearest to some
// colour inside it (those not farther from the cell than the best entry's farthest corner).
class TSlowColorLookup final : public TColorLookup {
 public:
  explicit TSlowColorLookup(const HPALETTE& palette);

  uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                       uint8_t& outBlue) override {
    return Nearest(red, green, blue, outRed, outGreen, outBlue);
  }

  inline uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                         uint8_t& outGreen, uint8_t& outBlue);

  // The palette's entries as copied at construction (red, green, blue, flags).
  const std::vector<TPaletteEntry>& EntryCopy() const { return entryCopy_; }

 private:
  static constexpr int kCellBits = 3;  // cells of 8 levels per channel
  static constexpr int kCellsPerAxis = 256 >> kCellBits;
  static constexpr int kCountBits = 9;  // cell info: offset << 9 | candidate count (1–256)

  uint32_t BuildCell(uint32_t cell);

  std::vector<TPaletteEntry> entryCopy_;
  // Distinct colours of the palette, each with the lowest index that holds it, in index order.
  std::vector<int32_t> uniqueRed_, uniqueGreen_, uniqueBlue_;
  std::vector<uint8_t> uniqueIndex_;
  // Per cell: 0 until built, else offset into candidates_ and count.
  std::vector<uint32_t> cells_;
  // Candidates packed as red | green << 8 | blue << 16 | index << 24.
  std::vector<uint32_t> candidates_;
  std::vector<int32_t> scratch_;
};

// The 6×6×6 colour cube of ColorCubePalette, by arithmetic: per channel level = (v + 3) ÷ 51.
class TNetscapeColorLookup final : public TColorLookup {
 public:
  explicit TNetscapeColorLookup(const HPALETTE& palette = nullptr)
      : TColorLookup(TLookupKind::lkNetscape, 216) {}
  uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                       uint8_t& outBlue) override {
    return Nearest(red, green, blue, outRed, outGreen, outBlue);
  }
  static uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                         uint8_t& outGreen, uint8_t& outBlue) {
    const int r = (red + 3) / 51, g = (green + 3) / 51, b = (blue + 3) / 51;
    outRed = static_cast<uint8_t>(51 * r);
    outGreen = static_cast<uint8_t>(51 * g);
    outBlue = static_cast<uint8_t>(51 * b);
    return static_cast<uint8_t>(36 * r + 6 * g + b);
  }
};

// The grey ramp of GreyRampPalette: grey = (29 blue + 150 green + 77 red) >> 8.
class TGrayScaleLookup final : public TColorLookup {
 public:
  explicit TGrayScaleLookup(const HPALETTE& palette = nullptr)
      : TColorLookup(TLookupKind::lkGrayScale, 256) {}
  uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                       uint8_t& outBlue) override {
    return Nearest(red, green, blue, outRed, outGreen, outBlue);
  }
  static uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                         uint8_t& outGreen, uint8_t& outBlue) {
    const auto grey = static_cast<uint8_t>((29 * blue + 150 * green + 77 * red) >> 8);
    outRed = outGreen = outBlue = grey;
    return grey;
  }
};

// Black (index 0) or white (index 1) of BlackWhitePalette: white when
// 29 blue + 150 green + 77 red > 32512.
class TMonochromeLookup final : public TColorLookup {
 public:
  explicit TMonochromeLookup(const HPALETTE& palette = nullptr)
      : TColorLookup(TLookupKind::lkMonochrome, 2) {}
  uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                       uint8_t& outBlue) override {
    return Nearest(red, green, blue, outRed, outGreen, outBlue);
  }
  static uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                         uint8_t& outGreen, uint8_t& outBlue) {
    const bool white = 29 * blue + 150 * green + 77 * red > 32512;
    outRed = outGreen = outBlue = white ? 255 : 0;
    return white ? 1 : 0;
  }
};

inline uint8_t TSlowColorLookup::Nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                                         uint8_t& outGreen, uint8_t& outBlue) {
  if (colorCount_ == 0) {  // nothing to choose from: index 0, colour unchanged
    outRed = red, outGreen = green, outBlue = blue;
    return 0;
  }
  const uint32_t cell = (static_cast<uint32_t>(red >> kCellBits) << (2 * (8 - kCellBits))) |
                        (static_cast<uint32_t>(green >> kCellBits) << (8 - kCellBits)) |
                        static_cast<uint32_t>(blue >> kCellBits);
  uint32_t info = cells_[cell];
  if (info == 0) info = BuildCell(cell);
  const uint32_t* candidate = candidates_.data() + (info >> kCountBits);
  const uint32_t* const end = candidate + (info & ((1u << kCountBits) - 1));
  uint32_t best = *candidate;
  int bestDistance;
  {
    const int dr = static_cast<int>(best & 0xFF) - red;
    const int dg = static_cast<int>((best >> 8) & 0xFF) - green;
    const int db = static_cast<int>((best >> 16) & 0xFF) - blue;
    bestDistance = dr * dr + dg * dg + db * db;
  }
  for (++candidate; candidate != end; ++candidate) {
    const uint32_t c = *candidate;
    const int dr = static_cast<int>(c & 0xFF) - red;
    const int dg = static_cast<int>((c >> 8) & 0xFF) - green;
    const int db = static_cast<int>((c >> 16) & 0xFF) - blue;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {  // strict: among equals the earlier (lower index) one stays
      bestDistance = d;
      best = c;
    }
  }
  outRed = static_cast<uint8_t>(best);
  outGreen = static_cast<uint8_t>(best >> 8);
  outBlue = static_cast<uint8_t>(best >> 16);
  return static_cast<uint8_t>(best >> 24);
}

}  // namespace zazav
