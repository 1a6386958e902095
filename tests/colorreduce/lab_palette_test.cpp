// Palettes cut by colour difference, and the CIELAB they are cut in.
#include "colorreduce/lab_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "colorreduce/cielab.h"
#include "colorreduce/quantizer.h"
#include "support/pictures.h"

namespace zazav {
namespace {

TEST(CieLab, KnownColours) {
  const struct {
    double r, g, b, l, a, bb;
  } cases[] = {
      {255, 255, 255, 100, 0, 0},       {0, 0, 0, 0, 0, 0},
      {255, 0, 0, 53.24, 80.09, 67.20}, {0, 0, 255, 32.30, 79.19, -107.86},
      {128, 128, 128, 53.59, 0, 0},
  };
  for (const auto& c : cases) {
    double lab[3];
    SrgbToLab(c.r, c.g, c.b, lab);
    EXPECT_NEAR(lab[0], c.l, 0.02) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(lab[1], c.a, 0.05) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(lab[2], c.bb, 0.05) << c.r << " " << c.g << " " << c.b;
  }
}

// Whether a palette holds a colour a viewer would call red, not brown.
bool HasRed(const HPALETTE& palette) {
  for (const TPaletteEntry& e : palette->Entries()) {
    if (e.peRed > 120 && e.peGreen < 40 && e.peBlue < 45) return true;
  }
  return false;
}

// A red motorcycle on a brown floor: a tenth of the pixels shaded reds, the rest grainy browns
// and tans, which share the octree's branch of the reds. At 4 colours the octree, even refined,
// folds the reds into the browns; the CIELAB cut keeps a red.
TEST(LabPalette, KeepsADistinctHueAtFewColours) {
  const auto picture = MakeBitmap(100, 100, [](int x, int y) {
    if (x >= 40 && x < 60 && y >= 25 && y < 75) {
      // Shaded red: many nearby reds, each a few pixels.
      const int shade = (x * 7 + y * 13) % 110;
      return TRGB{static_cast<uint8_t>(130 + shade), static_cast<uint8_t>(12 + shade / 6),
                  static_cast<uint8_t>(18 + shade / 5)};
    }
    // Browns and tans, grainy.
    const int grain = (x * 37 + y * 91) % 23;
    const int v = (x + y) * 90 / 198;
    return TRGB{static_cast<uint8_t>(130 + v + grain), static_cast<uint8_t>(60 + v * 2 / 3 + grain),
                static_cast<uint8_t>(40 + v * 2 / 3 + grain)};
  });
  const std::vector<TBitmap*> list{picture.get()};
  const HPALETTE octree = RefinePalette(*picture, BuildOptimizedPalette(list, 4, 8, false), 8);
  EXPECT_FALSE(HasRed(octree));
  const HPALETTE lab = BuildLabPalette(*picture, 4, 8);
  EXPECT_EQ(PaletteEntryCount(lab), 4);
  EXPECT_TRUE(HasRed(lab));
}

// Fewer distinct colours than entries: each keeps its own colour exactly, the rest is black; a
// bad count is refused.
TEST(LabPalette, FewColoursAndBadCounts) {
  const auto two = MakeBitmap(6, 6, [](int x, int) {
    return x < 3 ? TRGB{10, 200, 90} : TRGB{250, 240, 5};
  });
  const HPALETTE palette = BuildLabPalette(*two, 4, 4);
  ASSERT_EQ(PaletteEntryCount(palette), 4);
  std::vector<uint32_t> colours;
  for (const TPaletteEntry& e : palette->Entries()) {
    colours.push_back(uint32_t{e.peRed} << 16 | uint32_t{e.peGreen} << 8 | e.peBlue);
  }
  std::sort(colours.begin(), colours.end());
  EXPECT_EQ(colours, (std::vector<uint32_t>{0, 0, 0x0AC85A, 0xFAF005}));
  EXPECT_ANY_THROW(BuildLabPalette(*two, 0, 1));
  EXPECT_ANY_THROW(BuildLabPalette(*two, 257, 1));
}

}  // namespace
}  // namespace zazav
