/*
 * Tests the image as a whole: defaults copied at construction, dither and palette choice, and
 * format registration. Further tests cover adding frames from bitmaps and rejecting other objects,
 * screen size limits set by frames, palette queries, and Assign from another image or a bitmap.
 * Warnings, change events and progress events are captured through the image's handlers so each
 * test can check what was reported.
 */
#include "gif/gif_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <typeindex>

#include "gif/extensions.h"
#include "gif_model_helpers.h"
#include "platform/exceptions.h"

namespace zazav {
namespace {

using testing::ErrorOf;
using testing::MakeIndexed8;
using testing::WarningLog;

TEST(GIFImage, NewImageCopiesTheDefaults) {
  EXPECT_EQ(GIFDefaultDrawFlags, 0x060F);
  TGIFImage image;
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 0);
  EXPECT_EQ(image.RequiredVersion(), 0);
  EXPECT_EQ(image.DrawFlags(), GIFDefaultDrawFlags);
  EXPECT_EQ(image.ImportReduction(), TPaletteReduction::prColorCube);
  EXPECT_EQ(image.ImportReductionBits(), 8);
  EXPECT_EQ(image.SpeedPercent(), 100);
  EXPECT_EQ(image.BackdropColor(), clNone);
  EXPECT_FALSE(image.UsesDither());
  EXPECT_EQ(image.GetPalette(), nullptr);
  // Only the same object compares equal; two fresh empty images do not.
  EXPECT_TRUE(image.Equals(&image));
  TGIFImage other;
  EXPECT_FALSE(image.Equals(&other));

  // GIFDefaultDrawFlags is read when an image is constructed, so changing it affects only later
  // images. It is restored at once so other tests see the usual default.
  const TGIFDrawFlags saved = GIFDefaultDrawFlags;
  GIFDefaultDrawFlags |= dfDirectDraw;
  TGIFImage later;
  GIFDefaultDrawFlags = saved;
  EXPECT_EQ(later.DrawFlags(), 0x064F);
  EXPECT_EQ(image.DrawFlags(), 0x060F);
}

TEST(GIFImage, DitherDecisionAndDisplayDepth) {
  // Display depths of 8 bits or fewer count as low colour; 16 bits does not.
  EXPECT_TRUE(DisplayIsLowColor(8, 1));
  EXPECT_TRUE(DisplayIsLowColor(4, 1));
  EXPECT_FALSE(DisplayIsLowColor(16, 1));
  TGIFImage image;
  image.SetDrawFlags(dfDitherCube);
  EXPECT_TRUE(image.UsesDither());
  // Dithering to the cube gives a 216-entry palette, 6 × 6 × 6.
  EXPECT_EQ(PaletteEntryCount(image.GetPalette()), 216);
}

TEST(GIFImage, RegistersTheGIFFormatOnce) {
  // Registering twice must leave one working registration. The extension lookup ignores case, as
  // ".GIF" shows.
  RegisterGIFFormat();
  RegisterGIFFormat();
  const std::type_index gifClass(typeid(TGIFImage));
  EXPECT_EQ(TPicture::GraphicExtension(gifClass), "gif");
  EXPECT_EQ(TPicture::GraphicFilter(gifClass), "GIF Image (*.gif)|*.gif");
  auto factory = TPicture::FactoryForExtension(".GIF");
  ASSERT_TRUE(factory);
  EXPECT_NE(dynamic_cast<TGIFImage*>(factory().get()), nullptr);
}

TEST(GIFImage, AddFrameOfBannerBitmaps) {
  TGIFImage image;
  WarningLog log;
  log.Attach(image);
  int changes = 0;
  image.OnChange = [&](TPersistent*) { ++changes; };
  auto firstOwner = MakeIndexed8(130, 130, 256, [](int x, int y) { return (x * 7 + y) & 255; });
  TBitmap& first = *firstOwner;
  auto secondOwner = MakeIndexed8(130, 130, 200, [](int x, int y) { return (x + y) % 200; });
  TBitmap& second = *secondOwner;
  // AddFrame returns the new frame's index in the list.
  EXPECT_EQ(image.AddFrame(first), 0);
  EXPECT_EQ(image.AddFrame(second), 1);
  EXPECT_EQ(image.Width(), 130);
  EXPECT_EQ(image.Height(), 130);
  EXPECT_TRUE(log.messages.empty());
  // OnChange may fire more than once per frame, so only a lower bound is checked.
  EXPECT_GE(changes, 2);

  TGIFSubImage* frame = image.Frames().FrameAt(1);
  EXPECT_EQ(frame->ImageWidth(), 130);
  EXPECT_EQ(frame->LocalColorMap().Count(), 256);  // the DIB's whole colour table
  EXPECT_EQ(frame->LocalColorMap().ColorAt(199), RGBColor(199, 56, 99));
  // Entry 200 lies past the 200 colours in use but is part of the copied table, and it reads as
  // black.
  EXPECT_EQ(frame->LocalColorMap().ColorAt(200), RGBColor(0, 0, 0));
  for (int y = 0; y < 130; y += 13) {
    for (int x = 0; x < 130; x += 7) ASSERT_EQ(frame->PixelAt(x, y), (x + y) % 200);
  }
  EXPECT_TRUE(frame->Extensions().Empty());
  EXPECT_TRUE(frame->HasCachedBitmap());
  EXPECT_EQ(image.RequiredVersion(), 1);
}

TEST(GIFImage, AddFrameRejectsWhatIsNotAGraphic) {
  TGIFImage image;
  TGIFHeader notAGraphic(nullptr);
  // A header is not a graphic, and a frame built for another image cannot join this one. Both fail
  // with the same message and add nothing.
  EXPECT_EQ(ErrorOf([&] { image.AddFrame(&notAGraphic); }),
            "Object type not supported for operation");
  TGIFImage other;
  EXPECT_EQ(ErrorOf([&] { image.AddFrame(std::make_unique<TGIFSubImage>(&other)); }),
            "Object type not supported for operation");
  EXPECT_TRUE(image.Empty());
}

TEST(GIFImage, ScreenCannotShrinkBelowAFrame) {
  TGIFImage image;
  image.AddFrame(*MakeIndexed8(40, 30, 4, [](int, int) { return 1; }));
  image.SetWidth(60);
  // The screen may grow but never shrink below the 40 × 30 frame, and the failed setters leave the
  // size unchanged.
  EXPECT_EQ(ErrorOf([&] { image.SetWidth(39); }), "Image width too small for contained frames");
  EXPECT_EQ(ErrorOf([&] { image.SetHeight(29); }), "Image height too small for contained frames");
  EXPECT_EQ(image.Width(), 60);
  EXPECT_EQ(image.Height(), 30);
}

TEST(GIFImage, PaletteQueryWithoutAnyTableFails) {
  TGIFImage image;
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetPlacement(0, 0, 2, 2);
  image.AddFrame(std::move(frame));
  for (int i = 0; i < 2; ++i) {  // the guard is released after the failure
    // The image has a frame but no colour table anywhere, so GetPalette fails. A single screen
    // entry is then enough for a one-entry palette.
    EXPECT_EQ(ErrorOf([&] { image.GetPalette(); }), "No global or local color table defined");
  }
  image.ScreenColorMap().AppendColor(0x112233);
  EXPECT_EQ(PaletteEntryCount(image.GetPalette()), 1);
}

TEST(GIFImage, AssignCopiesFramesAndLendsHandlers) {
  TGIFImage source;
  source.AddFrame(*MakeIndexed8(8, 8, 16, [](int x, int y) { return (x + y) & 15; }));
  source.AddFrame(*MakeIndexed8(8, 8, 16, [](int x, int) { return x; }));
  auto gce = std::make_unique<TGIFGraphicControlExtension>(source.Frames().FrameAt(0));
  gce->SetDelayTime(30);
  gce->SetTransparentColorFlag(true);
  gce->SetTransparentColorIndex(5);
  source.Frames().FrameAt(0)->Extensions().Append(std::move(gce));
  source.SetSpeedPercent(50);
  source.SetDrawFlags(0x0123);
  std::vector<std::string> progress;
  source.OnProgress = [&](TPersistent*, TProgressStage stage, int percent, bool, const TRect&,
                          const std::string& message) {
    progress.push_back(std::to_string(int(stage)) + ":" + std::to_string(percent) + ":" + message);
  };
  source.WarningHandler = [](TPersistent*, int, const std::string&) {};

  TGIFImage copy;
  copy.Assign(&source);
  // Assign reports progress per frame, 50 then 100 for two frames, between the start and end
  // stages.
  EXPECT_EQ(progress, (std::vector<std::string>{"0:0:Copying...", "1:50:Copying...",
                                                "1:100:Copying...", "2:100:Copying..."}));
  // The copy gets none of the source's handlers, and SpeedPercent falls back to 100, while draw
  // flags are copied.
  EXPECT_FALSE(copy.OnProgress);
  EXPECT_FALSE(copy.WarningHandler);
  EXPECT_EQ(copy.SpeedPercent(), 100);
  EXPECT_EQ(copy.DrawFlags(), 0x0123);
  ASSERT_EQ(copy.Frames().Count(), 2);
  EXPECT_EQ(copy.Width(), 8);
  TGIFSubImage* frame = copy.Frames().FrameAt(0);
  ASSERT_NE(frame->ControlExtension(), nullptr);
  // Extensions are deep copies: the copy's control extension is a new object tied to the copy's
  // frame.
  EXPECT_NE(frame->ControlExtension(), source.Frames().FrameAt(0)->ControlExtension());
  EXPECT_EQ(frame->ControlExtension()->Frame(), frame);
  EXPECT_EQ(frame->ControlExtension()->DelayTime(), 30);
  EXPECT_EQ(frame->ControlExtension()->TransparentColorIndex(), 5);
  EXPECT_TRUE(frame->IsTransparent());
  EXPECT_EQ(std::vector<uint8_t>(frame->PixelData(), frame->PixelData() + 64),
            std::vector<uint8_t>(source.Frames().FrameAt(0)->PixelData(),
                                 source.Frames().FrameAt(0)->PixelData() + 64));
}

TEST(GIFImage, AssignFromNonGraphicFallsBackToConversionError) {
  TGIFImage image;
  TGIFHeader header(nullptr);
  // An object that is not a graphic throws EConvertError and leaves the image empty, while a
  // bitmap becomes one frame.
  EXPECT_THROW(image.Assign(&header), EConvertError);
  EXPECT_TRUE(image.Empty());
  auto bitmapOwner = MakeIndexed8(3, 2, 2, [](int x, int) { return x & 1; });
  TBitmap& bitmap = *bitmapOwner;
  image.Assign(&bitmap);
  EXPECT_EQ(image.Frames().Count(), 1);
  EXPECT_EQ(image.Width(), 3);
}

}  // namespace
}  // namespace zazav
