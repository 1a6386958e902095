/*
 * Unit tests for the platform's arithmetic, palette, bitmap and canvas helpers. MulDiv is checked
 * for rounding and for its -1 failure value, and palette lookup for tie-breaking. TBitmap is
 * checked for its default format, scan-line bounds and size limits, and for lossless format
 * conversions and BMP round trips. StretchDraw is checked for exact copying at equal size,
 * averaging when shrinking and interpolation when enlarging. The expected values are worked
 * examples of each rule.
 */
#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/muldiv.h"
#include "platform/palette.h"
#include "platform/stream.h"

namespace zazav {
namespace {

TEST(MulDiv, RoundsHalvesAwayFromZeroAndReportsFailure) {
  struct Case {
    // Each case expects MulDiv(n, num, den) to equal want.
    int32_t n, num, den, want;
  } cases[] = {
      {1, 100, 3, 33}, {2, 100, 3, 67},        {1, 1, 2, 1},
      {-1, 1, 2, -1},  {3, 1, -2, -2},         {5, 0, 7, 0},
      {1, 1, 0, -1},   {0x7FFFFFFF, 2, 1, -1}, {-0x7FFFFFFF, 1, 1, -0x7FFFFFFF},
      {1, 100, 40, 3}, {40, 100, 40, 100},
  };
  // Traced: 100/3 = 33.33 gives 33 and 200/3 = 66.67 gives 67. The halves 1/2 and -1/2 give 1 and
  // -1, 3/-2 = -1.5 gives -2, and 100/40 = 2.5 gives 3. A zero denominator or a result beyond
  // int32 (0x7FFFFFFF * 2) yields -1, while -0x7FFFFFFF comes back as an ordinary result.
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.want) << c.n << "*" << c.num << "/" << c.den;
  }
}

TEST(Palette, NearestPrefersLowestIndexOnTies) {
  // Only red differs between entries: indices 1 and 3 are both black, and indices 0 and 2 hold red
  // 10 and red 20.
  const TPaletteEntry entries[] = {{10, 0, 0, 0}, {0, 0, 0, 0}, {20, 0, 0, 0}, {0, 0, 0, 0}};
  TPalette palette(entries);
  // Black matches indices 1 and 3 exactly, and the lower index wins.
  EXPECT_EQ(palette.NearestIndex(RGBColor(0, 0, 0)), 1);
  EXPECT_EQ(palette.NearestIndex(RGBColor(15, 0, 0)), 0);  // 10 and 20 are equally near
  // At red 18 the distance to index 0 is 8 and to index 2 is 2.
  EXPECT_EQ(palette.NearestIndex(RGBColor(18, 0, 0)), 2);
}

TEST(Palette, StockAndHalftone) {
  // The stock default palette is expected to hold 20 entries. The halftone palette holds 256,
  // running from black at 0 to white at 255.
  EXPECT_EQ(PaletteEntryCount(GetStockDefaultPalette()), 20);
  HPALETTE halftone = CreateHalftonePalette();
  ASSERT_EQ(PaletteEntryCount(halftone), 256);
  EXPECT_EQ(halftone->Entry(255), (TPaletteEntry{255, 255, 255, 0}));
  EXPECT_EQ(halftone->Entry(0), (TPaletteEntry{0, 0, 0, 0}));
}

TEST(Bitmap, NewBitmapIsDevice32AndScanLinesAreChecked) {
  TBitmap b(3, 2);
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pfDevice);
  EXPECT_EQ(b.HandleType(), TBitmapHandleType::bmDDB);
  // A RowBytes of 12 for a width of 3 means 4 bytes per pixel in the device format.
  EXPECT_EQ(b.RowBytes(), 12);
  // Valid rows run from 0 to Height() - 1, so both 2 and -1 lie outside a two-row bitmap.
  EXPECT_THROW(b.ScanLine(2), EInvalidGraphicOperation);
  EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);
  // 70000 columns are refused on their own. A 20000 x 20000 bitmap (400 million pixels) has sides
  // well within range but is still expected to be refused.
  EXPECT_THROW(TBitmap(70000, 1), EOutOfResources);
  EXPECT_THROW(TBitmap(20000, 20000), EOutOfResources);
}

TEST(Bitmap, FormatConversionsKeepThePicture) {
  TBitmap b(5, 3, TPixelFormat::pf24bit);
  const TColor colors[] = {RGBColor(255, 0, 0), RGBColor(0, 255, 0), RGBColor(0, 0, 255),
                           RGBColor(255, 255, 255), RGBColor(0, 0, 0)};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) b.SetPixelColor(x, y, colors[(x + y) % 5]);
  // Each conversion starts from the format the previous one left, so a colour lost at any step
  // fails every later check. All five colours use only 0 or 255 per channel, which 15- and 16-bit
  // pixels can hold exactly.
  for (TPixelFormat f : {TPixelFormat::pf32bit, TPixelFormat::pf8bit, TPixelFormat::pf4bit,
                         TPixelFormat::pf16bit, TPixelFormat::pf15bit, TPixelFormat::pf24bit}) {
    b.SetPixelFormat(f);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        ASSERT_EQ(b.PixelColor(x, y), colors[(x + y) % 5]) << static_cast<int>(f);
  }
}

TEST(Bitmap, BmpRoundTripForEveryFormat) {
  for (TPixelFormat f :
       {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf15bit,
        TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    // A black and white checkerboard is drawn in 24-bit, then converted to the format under test.
    TBitmap b(7, 4, TPixelFormat::pf24bit);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 7; ++x) b.SetPixelColor(x, y, (x + y) % 2 ? clWhite : clBlack);
    b.SetPixelFormat(f);
    TMemoryStream stream;
    b.SaveToStream(stream);
    stream.SetPosition(0);
    TBitmap c;
    c.LoadFromStream(stream);
    ASSERT_EQ(c.Width(), 7);
    ASSERT_EQ(c.Height(), 4);
    // The reloaded picture is compared with b after its conversion, not with the 24-bit drawing,
    // so only saving and loading are checked here.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 7; ++x) ASSERT_EQ(c.PixelColor(x, y), b.PixelColor(x, y));
  }
}

TEST(Canvas, StretchAtEqualSizeCopiesExactly) {
  TBitmap src(4, 3, TPixelFormat::pf24bit);
  // x picks red and y picks green, so every pixel has a distinct colour and any shifted or blended
  // copy would show.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) src.SetPixelColor(x, y, RGBColor(x * 60, y * 100, x * y * 20 + 1));
  TBitmap dst(4, 3);
  // The test relies on ClipRect covering the whole 4 x 3 destination, so no scaling should take
  // place.
  dst.Canvas().StretchDraw(dst.Canvas().ClipRect(), src);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.PixelColor(x, y), src.PixelColor(x, y));
}

TEST(Canvas, ShrinkAveragesAndEnlargeInterpolates) {
  TBitmap src(2, 1, TPixelFormat::pf24bit);
  src.SetPixelColor(0, 0, RGBColor(0, 0, 0));
  src.SetPixelColor(1, 0, RGBColor(200, 100, 50));
  TBitmap one(1, 1);
  one.Canvas().StretchDraw(Rect(0, 0, 1, 1), src);
  // Shrinking 2 pixels to 1 averages them: (0+200)/2, (0+100)/2 and (0+50)/2.
  EXPECT_EQ(one.PixelColor(0, 0), RGBColor(100, 50, 25));

  // Each target pixel i maps its centre to (i + 0.5) * 2 / 4 - 0.5 in source coordinates.
  TBitmap wide(4, 1);
  wide.Canvas().StretchDraw(Rect(0, 0, 4, 1), src);
  // Centres at -0.25, 0.25, 0.75, 1.25 of the source: edges clamp, the middle blends.
  EXPECT_EQ(wide.PixelColor(0, 0), RGBColor(0, 0, 0));
  // At 0.25 the result is a quarter of the right pixel: 50, 25 and 12.5, which becomes 13, so
  // halves round up. Likewise 37.5 becomes 38 at 0.75.
  EXPECT_EQ(wide.PixelColor(1, 0), RGBColor(50, 25, 13));
  EXPECT_EQ(wide.PixelColor(2, 0), RGBColor(150, 75, 38));
  EXPECT_EQ(wide.PixelColor(3, 0), RGBColor(200, 100, 50));
}

}  // namespace
}  // namespace zazav
