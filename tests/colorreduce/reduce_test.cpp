/*
 * Tests ReduceBitmapColors and its pair and group forms. The first tests check each palette
 * method's anchor indices, and that the 8-bit result has a 256-slot colour table with unused slots
 * zero and indices below the method's count. Further tests cover system colours framing a
 * quantized image, uniform images staying uniform under every dither kind, empty results for
 * unknown methods, unknown kinds or empty palettes, size errors, and big images. The last two
 * tests require reducing images together, two at a time or in groups, to give each image exactly
 * the picture it gets when reduced alone.
 */
#include "colorreduce/reduce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "colorreduce/quantizer.h"
#include "platform/exceptions.h"
#include "support/pictures.h"

namespace zazav {
namespace {

using enum TPaletteReduction;
using enum TDitherKind;

std::unique_ptr<TBitmap> Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  return MakeBitmap(width, height, [&](int, int) { return TRGB{r, g, b}; });
}

// Every byte of the first 3·width bytes of each row is drawn from the seeded generator, giving
// reproducible full-range colour noise.
std::unique_ptr<TBitmap> Noise(int width, int height, uint32_t seed) {
  auto bitmap = std::make_unique<TBitmap>(width, height, TPixelFormat::pf24bit);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < 3 * width; ++x) row[x] = static_cast<uint8_t>(random());
  }
  return bitmap;
}

TEST(ReduceTest, NearestAnchorsOfTheArithmeticMethods) {
  struct Case {
    TPaletteReduction method;
    uint8_t r, g, b;
    int index;
  };
  const Case cases[] = {
      {prColorCube, 255, 0, 0, 180},    {prColorCube, 47, 48, 252, 11},
      {prBlackWhite, 127, 127, 127, 0}, {prBlackWhite, 128, 128, 128, 1},
      {prGreyRamp, 255, 255, 255, 255}, {prGreyRamp, 0, 0, 255, 28},
  };
  // These are the same anchors as the arithmetic lookups. Without dithering, every pixel of a
  // uniform source must get the one expected index.
  for (const Case& c : cases) {
    auto source = Solid(3, 2, c.r, c.g, c.b);
    const auto result = ReduceBitmapColors(*source, c.method, dkNearest, 8, nullptr);
    ASSERT_EQ(result->PixelFormat(), TPixelFormat::pf8bit);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) EXPECT_EQ(result->ScanLine(y)[x], c.index) << int(c.method);
    }
  }
}

TEST(ReduceTest, ResultHasTheMethodsPaletteIn256SlotsAndIndicesBelowItsCount) {
  const HPALETTE custom = ColorCubePalette();
  struct Case {
    TPaletteReduction method;
    int entries;
  };
  // prQuantize is run with 1 bit here and gets 2 entries, while prQuantizeWindows gets 256.
  const Case cases[] = {{prWindows20, 20}, {prHalftone, 256},        {prFourGreys, 4},
                        {prBlackWhite, 2}, {prGreyRamp, 256},        {prColorCube, 216},
                        {prQuantize, 2},   {prQuantizeWindows, 256}, {prCustomPalette, 216}};
  // The shared stock palette and the custom one are checked after all reductions to show that
  // neither was changed.
  const TPaletteEntry stockBefore = GetStockDefaultPalette()->Entry(7);
  for (const Case& c : cases) {
    auto source = Noise(17, 11, 3);
    const auto result = ReduceBitmapColors(*source, c.method, dkFloydSteinberg, 1, custom);
    // Unlike BuildOptimizedPalette, reduction leaves the source in 24 bits.
    EXPECT_EQ(source->PixelFormat(), TPixelFormat::pf24bit);
    ASSERT_EQ(result->Width(), 17);
    ASSERT_EQ(result->Height(), 11);
    ASSERT_EQ(result->PixelFormat(), TPixelFormat::pf8bit);
    const std::vector<TRGBQuad> table = result->ColorTable();
    ASSERT_EQ(table.size(), 256u);
    // Slots past the method's entry count must be all zero.
    for (int i = c.entries; i < 256; ++i) EXPECT_EQ(table[i], TRGBQuad{}) << int(c.method);
    for (int y = 0; y < 11; ++y) {
      for (int x = 0; x < 17; ++x) EXPECT_LT(result->ScanLine(y)[x], c.entries) << int(c.method);
    }
  }
  EXPECT_EQ(GetStockDefaultPalette()->Count(), 20);
  EXPECT_EQ(GetStockDefaultPalette()->Entry(7), stockBefore);
  EXPECT_EQ(custom->Count(), 216);
}

TEST(ReduceTest, QuantizeWindowsKeepsTheSystemColoursAroundTheImages) {
  auto source = Solid(4, 4, 1, 2, 3);
  const auto result = ReduceBitmapColors(*source, prQuantizeWindows, dkNearest, 8, nullptr);
  const std::vector<TRGBQuad> table = result->ColorTable();
  const auto& system = DefaultPaletteColors();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(table[i].rgbRed, system[i].peRed);
    EXPECT_EQ(table[246 + i].rgbBlue, system[10 + i].peBlue);
  }
  // The single colour (1, 2, 3) becomes slot 10, stored blue, green, red, and every pixel uses it.
  EXPECT_EQ(table[10], (TRGBQuad{3, 2, 1, 0}));
  EXPECT_EQ(result->ScanLine(0)[0], 10);
}

TEST(ReduceTest, UniformImageInThePaletteStaysUniformWithEveryKind) {
  // An optimized palette of a noise image, padded with black; the image is one of its colours.
  auto noise = Noise(32, 32, 9);
  TBitmap* list[] = {noise.get()};
  const HPALETTE palette = BuildOptimizedPalette(list, 256, 8, false);
  const TPaletteEntry colour = palette->Entry(77);
  // Kinds 0..6 are run here, while kind 7 is the out-of-range one below. A colour exactly in the
  // palette leaves no error to diffuse, so every kind must keep index 77.
  for (int kind = 0; kind <= 6; ++kind) {
    auto source = Solid(9, 7, colour.peRed, colour.peGreen, colour.peBlue);
    const auto result =
        ReduceBitmapColors(*source, prCustomPalette, static_cast<TDitherKind>(kind), 8, palette);
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(result->ScanLine(y)[x], 77) << "kind " << kind;
      }
    }
  }
}

TEST(ReduceTest, NoneCopiesAndEarlyStopsReturnAnEmptyBitmap) {
  TBitmap indexed(3, 3, TPixelFormat::pf8bit);
  indexed.ScanLine(2)[1] = 5;
  // prNone gives a 24-bit copy with the same pixel colours and leaves the 8-bit source as it was.
  const auto copy = ReduceBitmapColors(indexed, prNone, dkNearest, 8, nullptr);
  EXPECT_EQ(copy->PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(copy->PixelColor(1, 2), indexed.PixelColor(1, 2));
  EXPECT_EQ(indexed.PixelFormat(), TPixelFormat::pf8bit);

  auto source = Solid(2, 2, 9, 9, 9);
  const HPALETTE empty;
  // An empty custom palette, method 10 and kind 7 each return an empty bitmap instead of throwing.
  for (const auto& result :
       {ReduceBitmapColors(*source, prCustomPalette, dkNearest, 8, empty),
        ReduceBitmapColors(*source, static_cast<TPaletteReduction>(10), dkNearest, 8, nullptr),
        ReduceBitmapColors(*source, prColorCube, static_cast<TDitherKind>(7), 8, nullptr)}) {
    EXPECT_TRUE(result->Empty());
  }
}

TEST(ReduceTest, SizesAndFailures) {
  auto one = Solid(1, 1, 200, 10, 10);
  const auto tiny = ReduceBitmapColors(*one, prQuantize, dkFloydSteinberg, 8, nullptr);
  EXPECT_EQ(tiny->Width(), 1);
  EXPECT_EQ(tiny->Height(), 1);
  EXPECT_EQ(tiny->PixelFormat(), TPixelFormat::pf8bit);
  // One pixel (200, 10, 10) quantizes to itself, stored blue, green, red.
  EXPECT_EQ(tiny->ColorTable()[tiny->ScanLine(0)[0]], (TRGBQuad{10, 10, 200, 0}));

  TBitmap empty;
  try {
    ReduceBitmapColors(empty, prColorCube, dkNearest, 8, nullptr);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid image dimensions");
  }
  // 9 colour bits are refused by the quantizing method.
  EXPECT_THROW(ReduceBitmapColors(*one, prQuantize, dkNearest, 9, nullptr), GIFException);

  // Large images go the same way (the 1-bit start is replaced by the reduced picture).
  auto large = Solid(800, 700, 0, 0, 255);
  const auto big = ReduceBitmapColors(*large, prColorCube, dkFloydSteinberg, 8, nullptr);
  EXPECT_EQ(big->PixelFormat(), TPixelFormat::pf8bit);
  // Pure blue is cube index 5 (levels 0, 0, 5), and the last pixel of an 800 × 700 image gets it
  // like the rest.
  EXPECT_EQ(big->ScanLine(699)[799], 5);
}

// Size, format, colour table and the first Width() bytes of each row are compared, which is one
// byte per pixel at 8 bits.
bool SamePicture(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat() ||
      a.ColorTable() != b.ColorTable()) {
    return false;
  }
  for (int y = 0; y < a.Height(); ++y) {
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + a.Width(), b.ScanLine(y))) return false;
  }
  return true;
}

// An 8-bit octree palette of the image alone, without system colours.
HPALETTE OwnPalette(TBitmap& bitmap, int colours) {
  TBitmap* list[] = {&bitmap};
  return BuildOptimizedPalette(list, colours, 8, false);
}

// Reducing two images side by side gives each the picture it gets alone, on every path: the
// interleaved walk, and the cases that fall back to one image after the other.
TEST(ReduceTest, PairsMatchSeparateReductions) {
  struct Case {
    const char* name;
    int widthB, heightB, colours;
    TDitherKind kind;
    bool samePicture, noPaletteB;
  };
  const Case cases[] = {
      {"side by side, full palettes", 61, 37, 256, dkFloydSteinberg, false, false},
      // Few colours leave long candidate lists in most of the colour cube.
      {"side by side, three colours", 61, 37, 3, dkFloydSteinberg, false, false},
      {"one pixel", 1, 1, 256, dkFloydSteinberg, false, false},
      {"different sizes", 60, 37, 256, dkFloydSteinberg, false, false},
      {"other kind", 61, 37, 256, dkStucki, false, false},
      {"one picture twice", 61, 37, 256, dkFloydSteinberg, true, false},
      {"no palette", 61, 37, 256, dkFloydSteinberg, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A is 1 × 1 only in the one-pixel case; otherwise it is 61 × 37, so "different sizes" pairs
    // 61 with 60.
    const int widthA = c.widthB == 1 ? 1 : 61, heightA = c.heightB == 1 ? 1 : 37;
    auto a = Noise(widthA, heightA, 5);
    // When samePicture is set, the same bitmap object is passed as both images.
    auto b = c.samePicture ? nullptr : Noise(c.widthB, c.heightB, 6);
    TBitmap& second = c.samePicture ? *a : *b;
    const HPALETTE paletteA = OwnPalette(*a, c.colours);
    const HPALETTE paletteB = c.noPaletteB ? nullptr : OwnPalette(second, c.colours);
    // Each image is reduced alone with its own palette and colour bits 0, giving the reference
    // pictures for the pair.
    const auto aloneA = ReduceBitmapColors(*a, prCustomPalette, c.kind, 0, paletteA);
    const auto aloneB = ReduceBitmapColors(second, prCustomPalette, c.kind, 0, paletteB);
    const auto pair = ReduceBitmapPairColors(*a, paletteA, second, paletteB, c.kind);
    EXPECT_TRUE(SamePicture(*pair[0], *aloneA));
    EXPECT_TRUE(SamePicture(*pair[1], *aloneB));
    // With no palette for B, the pair's second result must be empty, like its lone reduction.
    EXPECT_EQ(pair[1]->Empty(), c.noPaletteB);
  }
}

// Groups of more than two: every chain count the walk has, runs of more rows than chains, a
// reduction without colours among others, and the fall-backs.
TEST(ReduceTest, GroupsMatchSeparateReductions) {
  struct Case {
    const char* name;
    int images;
    TDitherKind kind;
    int oddOne;  // index of the image without palette (noPalette) or of another size (otherSize)
    bool noPalette, otherSize;
  };
  const Case cases[] = {
      {"three", 3, dkFloydSteinberg, -1, false, false},
      {"four", 4, dkFloydSteinberg, -1, false, false},
      {"five: runs of two and three", 5, dkFloydSteinberg, -1, false, false},
      {"nine: three runs", 9, dkFloydSteinberg, -1, false, false},
      {"one without palette", 4, dkFloydSteinberg, 2, true, false},
      {"one of another size", 4, dkFloydSteinberg, 3, false, true},
      {"other kind", 3, dkBurkes, -1, false, false},
  };
  // Palettes of 256, 3 and 17 colours in turn: long and short candidate lists side by side.
  const int colours[] = {256, 3, 17};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<TBitmap>> images;
    std::vector<TBitmap*> bitmaps;
    std::vector<HPALETTE> palettes;
    for (int i = 0; i < c.images; ++i) {
      const bool odd = i == c.oddOne;
      // The odd image is 40 wide instead of 41, and seeds 10 + i give each image its own noise.
      images.push_back(Noise(c.otherSize && odd ? 40 : 41, 23, 10 + static_cast<uint32_t>(i)));
      bitmaps.push_back(images.back().get());
      palettes.push_back(c.noPalette && odd ? nullptr : OwnPalette(*images.back(), colours[i % 3]));
    }
    std::vector<std::unique_ptr<TBitmap>> alone;
    for (int i = 0; i < c.images; ++i) {
      alone.push_back(ReduceBitmapColors(*bitmaps[static_cast<size_t>(i)], prCustomPalette, c.kind,
                                         0, palettes[static_cast<size_t>(i)]));
    }
    // The group returns one result per input, in input order, each matching its separate
    // reduction.
    const auto group = ReduceBitmapGroupColors(bitmaps, palettes, c.kind);
    ASSERT_EQ(group.size(), static_cast<size_t>(c.images));
    for (size_t i = 0; i < group.size(); ++i) {
      EXPECT_TRUE(SamePicture(*group[i], *alone[i])) << "image " << i;
    }
  }
}

}  // namespace
}  // namespace zazav
