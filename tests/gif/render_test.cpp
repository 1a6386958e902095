#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"

namespace zazav {
namespace {

constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kGreen = RGBColor(0, 255, 0);

// One frame of w × h at (left, top) on a screen of screenW × screenH, with local colours
// `colors`, pixels from `pixel`, and transparent index `transparent` (none when negative).
struct FrameSpec {
  int screenW, screenH, left, top, w, h;
  std::vector<TColor> colors;
  std::function<int(int, int)> pixel;
  int transparent = -1;
};

std::unique_ptr<TGIFImage> MakeImage(const FrameSpec& spec, bool dither = false) {
  auto image = std::make_unique<TGIFImage>();
  image->SetWidth(spec.screenW);
  image->SetHeight(spec.screenH);
  // Plain rendering unless asked: the cube dither is on for every display once
  // dfDitherIfLowColor is cleared.
  image->SetDrawFlags(dither ? dfDitherCube : 0);
  auto frame = std::make_unique<TGIFSubImage>(image.get());
  frame->SetPlacement(spec.left, spec.top, spec.w, spec.h);
  for (TColor c : spec.colors) frame->LocalColorMap().AppendColor(c);
  for (int y = 0; y < spec.h; ++y) {
    for (int x = 0; x < spec.w; ++x) frame->PixelRow(y)[x] = uint8_t(spec.pixel(x, y));
  }
  if (spec.transparent >= 0) {
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame.get());
    control->SetTransparentColorIndex(uint8_t(spec.transparent));
    control->SetTransparentColorFlag(true);
    frame->Extensions().Append(std::move(control));
  }
  image->AddFrame(std::move(frame));
  return image;
}

TGIFSubImage& Frame0(TGIFImage& image) {
  return *image.Frames().FrameAt(0);
}

// A white 24-bit canvas bitmap.
std::unique_ptr<TBitmap> WhiteCanvas(int w, int h) {
  auto bitmap = std::make_unique<TBitmap>(w, h, TPixelFormat::pf24bit);
  bitmap->Canvas().BrushColor = clWhite;
  bitmap->Canvas().FillRect(bitmap->Canvas().ClipRect());
  return bitmap;
}

struct ProgressLog {
  std::vector<std::pair<TProgressStage, int>> events;
  std::function<void(TProgressStage, int)> hook;
  void Attach(TGIFImage& image) {
    image.OnProgress = [this](TPersistent*, TProgressStage stage, int percent, bool, const TRect&,
                              const std::string& message) {
      EXPECT_EQ(message, "Rendering...");
      events.emplace_back(stage, percent);
      if (hook) hook(stage, percent);
    };
  }
};

using Events = std::vector<std::pair<TProgressStage, int>>;
constexpr auto kStart = TProgressStage::psStarting;
constexpr auto kRun = TProgressStage::psRunning;
constexpr auto kEnd = TProgressStage::psEnding;

// Mask bits: a 13-pixel row needs 2 bytes, pixel 12 being bit value 8 of the second byte. Both
// renderings build the same mask; the dithered one walks odd rows right to left.
TEST(FrameRender, MaskBitsFollowPixelsInBothScanDirections) {
  const auto transparentAt = [](int x, int y) {
    return (y == 0 && x == 12) || (y == 1 && (x == 0 || x == 9)) || (y == 2 && x == 7);
  };
  for (bool dither : {false, true}) {
    SCOPED_TRACE(dither ? "dithered" : "plain");
    auto image = MakeImage({13,
                            3,
                            0,
                            0,
                            13,
                            3,
                            {kRed, kGreen, clBlack},
                            [&](int x, int y) { return transparentAt(x, y) ? 2 : (x + y) % 2; },
                            2},
                           dither);
    TGIFSubImage& frame = Frame0(*image);
    ASSERT_NE(frame.FrameBitmap(), nullptr);
    ASSERT_NE(frame.MaskBitmap(), nullptr);
    const TBitmap& mask = *frame.MaskBitmap();
    EXPECT_EQ(mask.PixelFormat(), TPixelFormat::pf1bit);
    EXPECT_EQ(mask.Width(), 13);
    EXPECT_EQ(mask.Height(), 3);
    EXPECT_EQ(mask.ScanLine(0)[0], 0x00);
    EXPECT_EQ(mask.ScanLine(0)[1], 0x08);
    EXPECT_EQ(mask.ScanLine(1)[0], 0x80);
    EXPECT_EQ(mask.ScanLine(1)[1], 0x40);
    EXPECT_EQ(mask.ScanLine(2)[0], 0x01);
    EXPECT_EQ(mask.ScanLine(2)[1], 0x00);
    EXPECT_FALSE(frame.MaskStale());
    // The bitmap carries the colours; the plain one keeps the indices of the frame.
    const TBitmap& bitmap = *frame.FrameBitmap();
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(bitmap.PixelColor(1, 0), kGreen);
    EXPECT_EQ(bitmap.PixelColor(0, 0), kRed);
    if (!dither) {
      EXPECT_EQ(bitmap.ScanLine(0)[12], 2);
    }
  }
}

// The first rendering reports progress every 32 rows and caches; a second call returns the same
// bitmap with no rendering and no progress. An empty frame renders nothing.
TEST(FrameRender, RendersOnceWithProgressEvery32Rows) {
  auto image = MakeImage({4, 70, 0, 0, 4, 70, {kRed, kGreen}, [](int x, int) { return x & 1; }});
  ProgressLog log;
  log.Attach(*image);
  TBitmap* first = Frame0(*image).FrameBitmap();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(log.events, (Events{{kStart, 0}, {kRun, 0}, {kRun, 46}, {kRun, 91}, {kEnd, 100}}));
  log.events.clear();
  EXPECT_EQ(Frame0(*image).FrameBitmap(), first);
  EXPECT_TRUE(log.events.empty());

  TGIFSubImage empty(image.get());
  EXPECT_EQ(empty.FrameBitmap(), nullptr);
  EXPECT_TRUE(log.events.empty());
}

// A progress handler that cancels with EAbort: no bitmap, the end still reported with 0 %, and
// the next call renders again, mask included. Other failures pass on.
TEST(FrameRender, AbortFromProgressIsSilentAndLeavesTheFrameReadyToRender) {
  for (bool dither : {false, true}) {
    SCOPED_TRACE(dither ? "dithered" : "plain");
    auto image = MakeImage(
        {8, 40, 0, 0, 8, 40, {kRed, kGreen}, [](int x, int y) { return x == y ? 1 : 0; }, 1},
        dither);
    TGIFSubImage& frame = Frame0(*image);
    ProgressLog log;
    log.Attach(*image);
    log.hook = [](TProgressStage stage, int percent) {
      if (stage == TProgressStage::psRunning && percent > 0) throw EAbort();
    };
    EXPECT_EQ(frame.FrameBitmap(), nullptr);
    EXPECT_EQ(log.events, (Events{{kStart, 0}, {kRun, 0}, {kRun, 80}, {kEnd, 0}}));
    EXPECT_FALSE(frame.HasCachedBitmap());
    EXPECT_TRUE(frame.MaskStale());
    EXPECT_EQ(image->ScreenBitmap(), nullptr);

    log.hook = [](TProgressStage stage, int) {
      if (stage == TProgressStage::psRunning) throw EInvalidGraphic("broken handler");
    };
    EXPECT_THROW(frame.FrameBitmap(), EInvalidGraphic);
    EXPECT_FALSE(frame.HasCachedBitmap());

    log.hook = nullptr;
    ASSERT_NE(frame.FrameBitmap(), nullptr);
    EXPECT_TRUE(frame.MaskAvailable());
    EXPECT_EQ(frame.MaskBitmap()->ScanLine(5)[0], 0x04);
  }
}

// A transparent frame none of whose pixels is transparent has no mask and paints opaque.
TEST(FrameRender, TransparentFrameWithoutTransparentPixelsPaintsOpaque) {
  auto image =
      MakeImage({3, 3, 0, 0, 3, 3, {kRed, kGreen, clBlack}, [](int, int) { return 0; }, 2});
  TGIFSubImage& frame = Frame0(*image);
  EXPECT_FALSE(frame.MaskAvailable());
  EXPECT_NE(frame.FrameBitmap(), nullptr);
  auto canvas = WhiteCanvas(3, 3);
  frame.PaintTo(canvas->Canvas(), Rect(0, 0, 3, 3), false, true);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(canvas->PixelColor(x, y), kRed);
  }
}

// The frame's rectangle scales with the screen: (5, 0) 5 × 10 on a 10 × 10 screen shown in
// (0, 0)-(100, 100) is (50, 0)-(100, 100), and DrawScaled fills exactly that.
TEST(FrameRender, FrameRectInAndDrawScaled) {
  auto image = MakeImage({10, 10, 5, 0, 5, 10, {kRed}, [](int, int) { return 0; }});
  TGIFSubImage& frame = Frame0(*image);
  EXPECT_EQ(frame.FrameRectIn(Rect(0, 0, 100, 100)), Rect(50, 0, 100, 100));
  EXPECT_EQ(frame.FrameRectIn(Rect(10, 20, 25, 35)), Rect(18, 20, 25, 35));
  auto canvas = WhiteCanvas(100, 100);
  frame.DrawScaled(canvas->Canvas(), Rect(0, 0, 100, 100), false, false);
  EXPECT_EQ(canvas->PixelColor(49, 50), clWhite);
  EXPECT_EQ(canvas->PixelColor(50, 0), kRed);
  EXPECT_EQ(canvas->PixelColor(99, 99), kRed);
}

// Tiling a 5 × 5 frame at (2, 3) of a 10 × 10 screen into (0, 0)-(25, 25): copies at left 2, 12,
// 22 and top 3, 13, 23, unscaled, opaque or through the mask (its pixel (4, 4) transparent).
TEST(FrameRender, TilesAtTheFrameOffsetInEveryScreenCell) {
  for (bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "masked" : "opaque");
    auto image = MakeImage({10,
                            10,
                            2,
                            3,
                            5,
                            5,
                            {kRed, kGreen},
                            [](int x, int y) { return x == 4 && y == 4 ? 1 : 0; },
                            1});
    auto canvas = WhiteCanvas(25, 25);
    Frame0(*image).DrawScaled(canvas->Canvas(), Rect(0, 0, 25, 25), true, transparent);
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 25; ++x) {
        const int cx = x % 10 - 2, cy = y % 10 - 3;
        const bool inTile = cx >= 0 && cx < 5 && cy >= 0 && cy < 5;
        const bool see = cx == 4 && cy == 4;
        const TColor want = !inTile ? clWhite : see ? (transparent ? clWhite : kGreen) : kRed;
        ASSERT_EQ(canvas->PixelColor(x, y), want) << x << "," << y;
      }
    }
  }
}

// The dithered rendering maps a colour of the cube onto its own entry everywhere (no error to
// spread); transparent pixels hold the cube entry of the transparent colour ((250 + 3) div 51 = 4
// levels of red: 144).
TEST(FrameRender, DitheredUniformCubeColourAndTransparentFill) {
  const TColor cubeColour = RGBColor(51, 102, 153);  // 36·1 + 6·2 + 3 = 51
  auto image = MakeImage({37,
                          5,
                          0,
                          0,
                          37,
                          5,
                          {cubeColour, RGBColor(250, 0, 0)},
                          [](int x, int y) { return x == 2 * y + 3 ? 1 : 0; },
                          1},
                         true);
  TGIFSubImage& frame = Frame0(*image);
  for (int pass = 0; pass < 2; ++pass) {
    // The second pass renders again with the mask already made: the same picture.
    SCOPED_TRACE(pass);
    if (pass == 1) frame.DropCachedBitmap();
    const TBitmap& bitmap = *frame.FrameBitmap();
    EXPECT_EQ(PaletteEntryCount(bitmap.Palette()), 256);
    EXPECT_EQ(bitmap.PixelColor(0, 0), cubeColour);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 37; ++x) {
        ASSERT_EQ(bitmap.ScanLine(y)[x], x == 2 * y + 3 ? 144 : 51) << x << "," << y;
      }
    }
    EXPECT_EQ(frame.MaskBitmap()->ScanLine(1)[0], 0x04);
  }
}

// The screen bitmap is frame 0 at the logical screen size: a copy of its bitmap when it fills the
// screen, else drawn in its place; assigning the image to a bitmap copies it.
TEST(FrameRender, ScreenBitmapAndAssignment) {
  auto image = MakeImage({6, 4, 2, 1, 3, 2, {kRed, kGreen}, [](int x, int) { return x == 0; }});
  image->AddFrame(*std::make_unique<TBitmap>(6, 4, TPixelFormat::pf24bit));
  TBitmap slot;
  slot.Assign(image.get());
  ASSERT_EQ(slot.Width(), 6);
  ASSERT_EQ(slot.Height(), 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      const bool inFrame = x >= 2 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(slot.PixelColor(x, y), !inFrame ? clBlack : x == 2 ? kGreen : kRed) << x << y;
    }
  }
  EXPECT_EQ(image->ScreenBitmap(), image->ScreenBitmap());

  auto filling = MakeImage({3, 2, 0, 0, 3, 2, {kRed, kGreen}, [](int x, int) { return x == 0; }});
  TBitmap copy;
  copy.Assign(filling.get());
  EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(copy.PixelColor(0, 1), kGreen);
  TBitmap frameCopy;
  frameCopy.Assign(&Frame0(*filling));
  EXPECT_EQ(frameCopy.PixelColor(1, 1), kRed);

  TGIFImage empty;
  copy.Assign(&empty);
  EXPECT_TRUE(copy.Empty());
  TGIFImage other;
  EXPECT_THROW(filling->AssignTo(&other), EConvertError);
  EXPECT_THROW(Frame0(*filling).AssignTo(&other), EConvertError);
}

}  // namespace
}  // namespace zazav
