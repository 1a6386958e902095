/*
 * Tests how a frame takes its pixels and colour table from other graphics, and how its pixel
 * buffer, placement and control extension behave. Bitmaps of 1, 4, 8, 24 and 32 bits, and a
 * graphic that can only be drawn, are added through AddFrame or Assign. Each test checks the
 * indices against the source colours, the table size, transparency handling, or progress and
 * warning reports. Other tests check pixel bounds, resizing, the size limit, screen growth, and
 * how the control extension is found.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "gif_model_helpers.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"

namespace zazav {
namespace {

using testing::ErrorOf;
using testing::MakeIndexed8;
using testing::WarningLog;

// Copies one pixel row of the frame's width, one index byte per pixel.
std::vector<uint8_t> Row(TGIFSubImage& frame, int y) {
  const uint8_t* row = frame.PixelRow(y);
  return std::vector<uint8_t>(row, row + frame.ImageWidth());
}

TEST(GIFFrame, ImportsFourAndOneBitRows) {
  TGIFImage image;
  TBitmap four(3, 1, TPixelFormat::pf4bit);
  // pf4bit packs two pixels per byte, high nibble first, so the bytes 0x12 and 0x30 give the three
  // pixels 1, 2, 3.
  four.ScanLine(0)[0] = 0x12;
  four.ScanLine(0)[1] = 0x30;
  image.AddFrame(four);
  EXPECT_EQ(Row(*image.Frames().FrameAt(0), 0), (std::vector<uint8_t>{1, 2, 3}));
  // A 4-bit source brings all 16 of its colours as the local table.
  EXPECT_EQ(image.Frames().FrameAt(0)->LocalColorMap().Count(), 16);

  TBitmap one(10, 2, TPixelFormat::pf1bit);
  // pf1bit packs eight pixels per byte, most significant bit first. So 0xA5 gives 1,0,1,0,0,1,0,1,
  // the top bit of 0x80 gives the ninth pixel 1, and the tenth is 0.
  one.ScanLine(1)[0] = 0xA5;
  one.ScanLine(1)[1] = 0x80;
  image.AddFrame(one);
  EXPECT_EQ(Row(*image.Frames().FrameAt(1), 1),
            (std::vector<uint8_t>{1, 0, 1, 0, 0, 1, 0, 1, 1, 0}));
  EXPECT_EQ(Row(*image.Frames().FrameAt(1), 0), std::vector<uint8_t>(10, 0));
  EXPECT_EQ(image.Frames().FrameAt(1)->LocalColorMap().Count(), 2);
}

TEST(GIFFrame, ImportsANinetySquareDIB) {
  TGIFImage image;
  WarningLog log;
  log.Attach(image);
  // An 8-bit indexed bitmap is copied row for row, so each pixel row must equal its scan line.
  // Assign also sets the screen to the frame size without warnings.
  auto bitmapOwner = MakeIndexed8(90, 90, 256, [](int x, int y) { return (x * y) & 255; });
  TBitmap& bitmap = *bitmapOwner;
  TGIFSubImage frame(&image);
  frame.Assign(&bitmap);
  EXPECT_EQ(frame.ImageWidth(), 90);
  EXPECT_EQ(frame.ImageHeight(), 90);
  EXPECT_EQ(image.Width(), 90);
  EXPECT_EQ(image.Height(), 90);
  EXPECT_TRUE(log.messages.empty());
  EXPECT_EQ(frame.LocalColorMap().Count(), 256);
  for (int y = 0; y < 90; ++y) ASSERT_EQ(0, std::memcmp(frame.PixelRow(y), bitmap.ScanLine(y), 90));
}

// The 8-slot cache must never hand out the index of another colour.
TEST(GIFFrame, TrueColorImportKeepsEveryColour) {
  TGIFImage image;
  // With prNone exact colours are kept, so the local table must end up holding exactly the 23
  // distinct values.
  image.SetImportReduction(TPaletteReduction::prNone);
  const int w = 40, h = 7;
  TBitmap bitmap(w, h, TPixelFormat::pf24bit);
  auto colorOf = [](int x, int y) {
    const int k = (x * x + 3 * y) % 23;  // repeats, runs and more than 8 colours
    return RGBColor(uint8_t(10 * k), uint8_t(255 - k), uint8_t(k * 3));
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) bitmap.SetPixelColor(x, y, colorOf(x, y));
  }
  image.AddFrame(bitmap);
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  EXPECT_EQ(frame.LocalColorMap().Count(), 23);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Every pixel is checked, not just the count, so a cache hit that returns another colour's
      // index fails here.
      ASSERT_EQ(frame.LocalColorMap().ColorAt(frame.PixelAt(x, y)), colorOf(x, y)) << x << "," << y;
    }
  }
}

TEST(GIFFrame, TrueColorWithoutReductionOverflowsAt257Colours) {
  TGIFImage image;
  image.SetImportReduction(TPaletteReduction::prNone);
  TBitmap bitmap(300, 1, TPixelFormat::pf24bit);
  for (int x = 0; x < 300; ++x)
    bitmap.SetPixelColor(x, 0, RGBColor(uint8_t(x), uint8_t(x >> 8), 7));
  // 300 distinct colours with no reduction exceed the 256-entry table. The failure ends progress
  // with a single end report at 0 percent, and no frame is kept.
  std::vector<int> ends;
  image.OnProgress = [&](TPersistent*, TProgressStage stage, int percent, bool, const TRect&,
                         const std::string& message) {
    if (stage == TProgressStage::psEnding) {
      EXPECT_EQ(message, "Converting...");
      ends.push_back(percent);
    }
  };
  EXPECT_EQ(ErrorOf([&] { image.AddFrame(bitmap); }), "Color table overflow");
  EXPECT_EQ(ends, std::vector<int>{0});
  EXPECT_TRUE(image.Empty());
}

TEST(GIFFrame, ThirtyTwoBitSourceIsReducedToTheColourCube) {
  TGIFImage image;
  TBitmap bitmap(16, 4, TPixelFormat::pf32bit);
  for (int x = 0; x < 16; ++x) bitmap.SetPixelColor(x, 1, RGBColor(uint8_t(x * 16), 0, 200));
  image.AddFrame(bitmap);
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  EXPECT_EQ(frame.LocalColorMap().Count(), 256);
  // AddFrame leaves the source bitmap itself converted to 24 bits.
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
  // Every pixel is a colour of the 6 × 6 × 6 cube.
  for (int x = 0; x < 16; ++x) {
    const TColor c = frame.LocalColorMap().ColorAt(frame.PixelAt(x, 1));
    // Cube channel levels are multiples of 51 (0, 51, ..., 255), giving 6 levels per channel.
    EXPECT_EQ(GetRValue(c) % 51, 0);
    EXPECT_EQ(GetBValue(c) % 51, 0);
  }
}

TEST(GIFFrame, TransparentBitmapGetsATransparentColour) {
  // 16 colours used; the bottom-left pixel's colour (index 3) is the transparent one.
  auto bitmapOwner = MakeIndexed8(16, 4, 16, [](int x, int y) { return y == 3 && x < 4 ? 3 : x; });
  TBitmap& bitmap = *bitmapOwner;
  // A new entry 16, black, is appended for transparency. Every pixel of the transparent colour is
  // rewritten to 16, while other colours keep their entries.
  bitmap.SetTransparent(true);
  TGIFImage image;
  image.AddFrame(bitmap);
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  ASSERT_EQ(frame.LocalColorMap().Count(), 17);
  EXPECT_EQ(frame.LocalColorMap().ColorAt(16), clBlack);
  ASSERT_NE(frame.ControlExtension(), nullptr);
  EXPECT_TRUE(frame.ControlExtension()->TransparentColorFlag());
  EXPECT_EQ(frame.ControlExtension()->TransparentColorIndex(), 16);
  EXPECT_TRUE(frame.IsTransparent());
  // The added control extension is the frame's only extension.
  EXPECT_EQ(frame.Extensions().Count(), 1);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Colour 3 covers column 3 and, through the bitmap's function, the first four pixels of row
      // 3.
      const bool masked = x == 3 || (y == 3 && x < 4);
      if (masked) {
        EXPECT_EQ(frame.PixelAt(x, y), 16);
      } else {
        EXPECT_EQ(frame.LocalColorMap().ColorAt(frame.PixelAt(x, y)),
                  RGBColor(uint8_t(x), uint8_t(255 - x), uint8_t(x / 2)));
      }
    }
  }

  // With all 256 colours in use no colour is left for transparency.
  auto fullOwner = MakeIndexed8(256, 1, 256, [](int x, int) { return x; });
  TBitmap& full = *fullOwner;
  full.SetTransparent(true);
  image.AddFrame(full);
  TGIFSubImage& second = *image.Frames().FrameAt(1);
  EXPECT_EQ(second.LocalColorMap().Count(), 256);
  // No entry is free, so no control extension is added and the frame stays opaque.
  EXPECT_FALSE(second.IsTransparent());
  EXPECT_TRUE(second.Extensions().Empty());
}

// A graphic that cannot be copied into a bitmap, only drawn.
class PaintedGraphic : public TGraphic {
 public:
  int Width() const override { return 3; }
  int Height() const override { return 2; }
  void SetWidth(int) override {}
  void SetHeight(int) override {}
  bool Empty() const override { return false; }
  void Draw(TCanvas& canvas, const TRect& rect) override {
    canvas.BrushColor = RGBColor(255, 0, 0);
    canvas.FillRect(rect);
  }
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}
};

TEST(GIFFrame, OtherGraphicsGoThroughABitmap) {
  TGIFImage image;
  PaintedGraphic painted;
  image.AddFrame(painted);  // copying fails, so it is drawn onto a 24-bit bitmap and reduced
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  EXPECT_EQ(frame.ImageWidth(), 3);
  EXPECT_EQ(frame.LocalColorMap().ColorAt(frame.PixelAt(2, 1)), RGBColor(255, 0, 0));

  TGIFImage gif;  // another GIF image: its frame 0 at the screen size
  auto bitmapOwner = MakeIndexed8(4, 2, 5, [](int x, int y) { return (x + y) % 5; });
  gif.AddFrame(*bitmapOwner);
  image.AddFrame(gif);
  TGIFSubImage& copied = *image.Frames().FrameAt(1);
  EXPECT_EQ(copied.ImageWidth(), 4);
  // Source pixel (x, 1) is (x + 1) % 5, so the indices are copied unchanged.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(copied.PixelAt(x, 1), (x + 1) % 5);
}

TEST(GIFFrame, PixelAccessAndResizing) {
  TGIFImage image;
  TGIFSubImage frame(&image);
  frame.SetPlacement(0, 0, 4, 3);
  // Bounds are checked against width and height: x = 4 and row 3 are each one past the end.
  EXPECT_EQ(ErrorOf([&] { frame.PixelAt(4, 0); }), "Invalid pixel coordinates");
  EXPECT_EQ(ErrorOf([&] { frame.PixelRow(3); }), "Invalid pixel coordinates");
  frame.PixelRow(2)[3] = 9;
  // Widening to 5 reallocates 5 × 3 bytes, and the earlier pixel set in row 2 is not kept.
  frame.SetImageWidth(5);
  EXPECT_EQ(frame.PixelDataSize(), 15);
  EXPECT_EQ(Row(frame, 2), std::vector<uint8_t>(5, 0));
  // Height 0 empties the frame, and EnsurePixels then refuses to allocate.
  frame.SetImageHeight(0);
  EXPECT_TRUE(frame.IsEmpty());
  EXPECT_EQ(ErrorOf([&] { frame.EnsurePixels(); }), "Image is empty");
  // A size beyond the frame limit fails before anything is allocated or changed.
  EXPECT_EQ(ErrorOf([&] { frame.SetPlacement(0, 0, 20000, 20000); }), "Image dimensions too large");
  // The width is still 5 after the failed placement.
  EXPECT_EQ(frame.ImageWidth(), 5);
}

TEST(GIFFrame, PlacementGrowsTheScreenWithWarnings) {
  TGIFImage image;
  WarningLog log;
  log.Attach(image);
  // The first frame sets the screen to 100 × 100 without a warning.
  image.AddFrame(*MakeIndexed8(100, 100, 2, [](int, int) { return 0; }));
  EXPECT_TRUE(log.messages.empty());
  auto frame = std::make_unique<TGIFSubImage>(&image);
  // Placing a 100-wide frame at x = 20 needs a width of 120. The screen widens with two warnings,
  // while the height of 50 fits.
  frame->SetPlacement(20, 0, 100, 50);
  EXPECT_EQ(log.messages, (std::vector<std::string>{"Image width too small for contained frames",
                                                    "Image exceeds Logical Screen size"}));
  EXPECT_EQ(image.Width(), 120);
  EXPECT_EQ(image.Height(), 100);
}

TEST(GIFFrame, ControlExtensionLink) {
  TGIFImage image;
  WarningLog log;
  log.Attach(image);
  TGIFSubImage frame(&image);
  frame.SetPlacement(0, 0, 2, 2);
  for (int k = 0; k < 16; ++k) frame.LocalColorMap().AppendColor(TColor(k));
  auto first = std::make_unique<TGIFGraphicControlExtension>(&frame);
  auto second = std::make_unique<TGIFGraphicControlExtension>(&frame);
  TGIFGraphicControlExtension* gce = first.get();
  // A control extension constructed for the frame is already found by ControlExtension before it
  // joins the list.
  EXPECT_EQ(frame.ControlExtension(), gce);
  // Index 20 is past the 16-entry local table, so it warns and stores 0.
  gce->SetTransparentColorIndex(20);
  EXPECT_EQ(gce->TransparentColorIndex(), 0);
  EXPECT_EQ(log.messages, std::vector<std::string>{"Invalid color index"});
  gce->SetTransparentColorIndex(15);
  EXPECT_EQ(gce->TransparentColorIndex(), 15);
  // A disposal method above the allowed range ends up as 2.
  gce->SetDisposalMethod(10);
  EXPECT_EQ(gce->DisposalMethod(), 2);
  gce->SetTransparentColorFlag(true);
  EXPECT_TRUE(frame.IsTransparent());
  // 0x09 is disposal 2 shifted into bits 2 to 4 (2 << 2 = 8) plus the transparency flag in bit 0.
  EXPECT_EQ(gce->PackedFields(), 0x09);
  frame.Extensions().Append(std::move(first));
  frame.Extensions().Append(std::move(second));
  // Deleting the first extension drops the link, and with it transparency, even though a second
  // control extension remains in the list.
  frame.Extensions().DeleteAt(0);
  EXPECT_EQ(frame.ControlExtension(), nullptr);
  EXPECT_FALSE(frame.IsTransparent());
  EXPECT_EQ(frame.Extensions().Count(), 1);
}

}  // namespace
}  // namespace zazav
