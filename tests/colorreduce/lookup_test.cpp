/*
 * Tests the colour lookups. TSlowColorLookup is checked against the platform's
 * GetNearestPaletteIndex on random palettes, a lattice palette and palettes built from cube
 * corners, all chosen to produce many ties. For each colour, the lookup must return the same index
 * as the platform and write back exactly that entry's components. The arithmetic lookups (colour
 * cube, grey ramp, two-colour threshold) are checked on fixed anchor colours and on their colour
 * counts.
 */
#include "colorreduce/lookup.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zazav {
namespace {

// Checks the lookup against the platform's nearest-entry search colour by colour.
void ExpectSameAsPlatform(const HPALETTE& palette, const std::vector<TColor>& colours) {
  // A fresh lookup is built for each palette, and it must report exactly as many colours as the
  // palette holds.
  TSlowColorLookup lookup(palette);
  ASSERT_EQ(lookup.ColorCount(), palette->Count());
  for (const TColor c : colours) {
    uint8_t r, g, b;
    // NearestIndex returns the index and writes the chosen entry's red, green and blue through the
    // three out parameters.
    const int index = lookup.NearestIndex(GetRValue(c), GetGValue(c), GetBValue(c), r, g, b);
    const int expected = GetNearestPaletteIndex(palette, c);
    ASSERT_EQ(index, expected) << "palette of " << palette->Count() << ", colour " << std::hex << c;
    const TPaletteEntry& e = palette->Entry(index);
    // The lookup reports no flags, so the entry's own flags are reused and only the three
    // components are really compared.
    ASSERT_EQ((TPaletteEntry{r, g, b, e.peFlags}), e);
  }
}

TEST(SlowColorLookupTest, AgreesWithThePlatformOnRandomPalettesWithTies) {
  // The fixed seed makes every palette and probe colour repeat from run to run.
  std::mt19937 random(17);
  std::vector<TColor> colours(4000);
  for (auto& c : colours) c = random() & 0xFFFFFF;
  for (int trial = 0; trial < 120; ++trial) {
    // The first eight trials cover the smallest sizes, 1 to 8. Later trials draw a size from 1 to
    // 256.
    const int size = trial < 8 ? trial + 1 : static_cast<int>(random() % 256) + 1;
    std::vector<TPaletteEntry> entries(static_cast<size_t>(size));
    // Coarse grids make many colours equally near to several entries; duplicates and trailing
    // black padding (as in optimized palettes) must keep the lowest index.
    const int step = trial % 3 == 0 ? 64 : (trial % 3 == 1 ? 2 : 1);
    // Each component is rounded down to a multiple of step. With step 64, a drawn 200 becomes 192,
    // so only 0, 64, 128 and 192 occur.
    for (auto& e : entries) {
      e = {static_cast<uint8_t>(random() % 256 / step * step),
           static_cast<uint8_t>(random() % 256 / step * step),
           static_cast<uint8_t>(random() % 256 / step * step), 0};
    }
    // Every fourth trial blacks out the upper half, so entries 5..9 of a 10-entry palette become
    // black. With size 1 the whole palette is black, because size / 2 is 0.
    if (trial % 4 == 0) {
      for (int i = size / 2; i < size; ++i) entries[static_cast<size_t>(i)] = {0, 0, 0, 0};
    }
    std::vector<TColor> probe = colours;
    for (const auto& e : entries) {  // the entries and their near neighbours
      // The uint8_t casts wrap, so an entry with red 255 and d = 1 probes red 0.
      for (int d : {-1, 0, 1, 32}) {
        probe.push_back(RGBColor(static_cast<uint8_t>(e.peRed + d), e.peGreen,
                                 static_cast<uint8_t>(e.peBlue - d)));
      }
    }
    ExpectSameAsPlatform(CreatePaletteFromEntries(entries), probe);
  }
}

TEST(SlowColorLookupTest, ExhaustiveOnATiePalette) {
  // Entries on a lattice of step 32: every midpoint between neighbours is a tie.
  std::vector<TPaletteEntry> entries;
  // Red runs 224, 160, 96, 32 (higher reds at lower indices), green runs 0, 96, 192, and blue runs
  // 0..224 in steps of 32, giving 4 × 3 × 8 = 96 entries.
  for (int r = 256 - 32; r >= 0; r -= 64) {
    for (int g = 0; g < 256; g += 96) {
      for (int b = 0; b < 256; b += 32) {
        entries.push_back({uint8_t(r), uint8_t(g), uint8_t(b), 0});
      }
    }
  }
  entries.resize(std::min<size_t>(entries.size(), 256));
  std::vector<TColor> all;
  // The probes take red in steps of 3 (86 values), green in steps of 5 (52 values) and every blue,
  // so 86 × 52 × 256 = 1,144,832 colours.
  for (int r = 0; r < 256; r += 3) {
    for (int g = 0; g < 256; g += 5) {
      for (int b = 0; b < 256; b += 1) all.push_back(RGBColor(r, g, b));
    }
  }
  ExpectSameAsPlatform(CreatePaletteFromEntries(entries), all);
}

TEST(SlowColorLookupTest, FarthestAndNearestColoursOfTheCube) {
  // The largest and smallest distances there are, and the ties half-way, for entries at the
  // corners of the colour cube.
  const TPaletteEntry black{0, 0, 0, 0}, white{255, 255, 255, 0}, red{255, 0, 0, 0};
  const std::vector<std::vector<TPaletteEntry>> palettes = {
      {white}, {black}, {black, white}, {white, black}, {red, white, black}};
  std::vector<TColor> probe;
  // Bit 0 of corner sets red, bit 1 green and bit 2 blue. For example, corner 5 is (255, 0, 255).
  for (int corner = 0; corner < 8; ++corner) {
    probe.push_back(RGBColor(corner & 1 ? 255 : 0, corner & 2 ? 255 : 0, corner & 4 ? 255 : 0));
  }
  // Greys 127 and 128 lie on either side of the black–white midpoint. 127 is nearer black (3·127²
  // < 3·128²), and 128 is nearer white.
  for (int v : {127, 128}) probe.push_back(RGBColor(v, v, v));
  for (const auto& entries : palettes)
    ExpectSameAsPlatform(CreatePaletteFromEntries(entries), probe);
}

TEST(SlowColorLookupTest, NoPaletteMeansNoColours) {
  // A null palette is accepted and yields an empty lookup that still reports the slow kind.
  TSlowColorLookup lookup(nullptr);
  EXPECT_EQ(lookup.ColorCount(), 0);
  EXPECT_EQ(lookup.Kind(), TLookupKind::lkSlow);
}

TEST(ArithmeticLookupTest, CubeGreyAndThreshold) {
  uint8_t r, g, b;
  struct Case {
    TColorLookup* lookup;
    uint8_t in[3];
    int index;
    uint8_t out[3];
  };
  TNetscapeColorLookup cube;
  TGrayScaleLookup grey;
  TMonochromeLookup mono;
  // Cube indices are 36·red level + 6·green level + blue level, with levels in steps of 51. For
  // example, (51, 102, 153) is 36 + 12 + 3. The expected values also show 47 going to level 0 and
  // 48 to level 1. On the grey ramp the index equals the grey level, and pure blue alone gives 28.
  const Case cases[] = {
      {&cube, {255, 0, 0}, 180, {255, 0, 0}},
      {&cube, {47, 48, 252}, 11, {0, 51, 255}},
      {&cube, {98, 99, 200}, 36 + 2 * 6 + 3, {51, 102, 153}},
      {&grey, {0, 0, 255}, 28, {28, 28, 28}},
      {&grey, {255, 255, 255}, 255, {255, 255, 255}},
      {&mono, {127, 127, 127}, 0, {0, 0, 0}},
      {&mono, {128, 128, 128}, 1, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.lookup->NearestIndex(c.in[0], c.in[1], c.in[2], r, g, b), c.index);
    EXPECT_EQ(r, c.out[0]);
    EXPECT_EQ(g, c.out[1]);
    EXPECT_EQ(b, c.out[2]);
  }
  // Cube, grey ramp and threshold report 216, 256 and 2 colours, whatever was looked up before.
  EXPECT_EQ(cube.ColorCount(), 216);
  EXPECT_EQ(grey.ColorCount(), 256);
  EXPECT_EQ(mono.ColorCount(), 2);
}

}  // namespace
}  // namespace zazav
