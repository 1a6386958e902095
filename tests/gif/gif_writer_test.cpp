// The GIF writer block by block against bytes written out by hand, loop counts beyond one byte
// through the writer and through the model, and lossy LZW on a case worked by hand.
#include "gif/gif_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gif/codec/lossy_lzw.h"
#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "gif_model_helpers.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace zazav {
namespace {

using testing::Bytes;
using testing::Load;
using testing::Save;
using testing::Str;
using testing::operator+;

// The Image Data of a 1 × 1 frame at minimum code size 2: clear code, the pixel, end code.
Bytes OnePixel(uint8_t pixel) {
  const uint8_t codes = static_cast<uint8_t>(0x04 | pixel << 3 | 0x05 << 6);
  return {0x02, 0x02, codes, 0x01, 0x00};
}

TEST(GIFWriter, TwoFramesBlockByBlock) {
  struct Case {
    const char* name;
    TGIFScreen screen;
    Bytes head;  // signature, screen descriptor, global table
  } cases[] = {
      {"global table",
       {.Width = 3,
        .Height = 2,
        .Version = 2,
        .ColorResolution = 1,
        .GlobalColors = {{255, 0, 0}, {0, 255, 0}},
        .SizeBits = 0,
        .BackgroundIndex = 1},
       Str("GIF89a") + Bytes{3, 0, 2, 0, 0x90, 1, 0} + Bytes{255, 0, 0, 0, 255, 0}},
      {"no global table, sorted flag and size bits as given",
       {.Width = 300,
        .Height = 2,
        .Version = 1,
        .GlobalSorted = true,
        .SizeBits = 2,
        .AspectRatio = 49},
       Str("GIF87a") + Bytes{0x2C, 0x01, 2, 0, 0x02, 0, 49}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream stream;
    TGIFWriter writer(stream, c.screen);
    writer.WriteLoopExtension(0);
    writer.WriteGraphicControl(
        {.Disposal = 2, .Transparent = true, .DelayHundredths = 300, .TransparentIndex = 1});
    const uint8_t pixel0 = 0;
    writer.WriteImage({.Width = 1, .Height = 1}, &pixel0, 2);
    writer.WriteExtension(kCommentLabel, Bytes{3, 'a', 'b', 'c', 0});
    const TGIFFrameLayout second = {.Left = 2,
                                    .Top = 1,
                                    .Width = 1,
                                    .Height = 1,
                                    .LocalColors = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
                                    .LocalSorted = true,
                                    .SizeBits = 1,
                                    .ReservedBits = 0x08};
    writer.WriteImage(second, OnePixel(2));
    writer.Finish();
    EXPECT_THROW(writer.WriteLoopExtension(0), GIFException);

    const Bytes expected =
        c.head +                                                                         //
        Bytes{0x21, 0xFF, 11} + Str("NETSCAPE2.0") + Bytes{3, 1, 0, 0, 0} +              // loop
        Bytes{0x21, 0xF9, 4, 0x09, 0x2C, 0x01, 1, 0} +                                   // control
        Bytes{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00} + OnePixel(0) +                        // frame 1
        Bytes{0x21, 0xFE, 3, 'a', 'b', 'c', 0} +                                         // comment
        Bytes{0x2C, 2, 0, 1, 0, 1, 0, 1, 0, 0xA9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0} +  // frame 2
        OnePixel(2) + Bytes{0x3B};
    EXPECT_EQ(stream.Bytes(), expected);

    TGIFImage image;
    Load(image, stream.Bytes());
    ASSERT_EQ(image.Frames().Count(), 2);
    EXPECT_EQ(image.Width(), c.screen.Width);
    const TGIFSubImage* first = image.Frames().FrameAt(0);
    ASSERT_EQ(first->Extensions().Count(), 2);
    EXPECT_EQ(dynamic_cast<TGIFAppExtNSLoop*>(first->ExtensionAt(0))->LoopCount, 0);
    const TGIFGraphicControlExtension* control = first->ControlExtension();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->DisposalMethod(), 2);
    EXPECT_EQ(control->DelayTime(), 300);
    EXPECT_EQ(first->TransparentIndex(), 1);
    EXPECT_EQ(first->PixelData()[0], 0);
    TGIFSubImage* last = image.Frames().FrameAt(1);
    EXPECT_EQ(dynamic_cast<TGIFCommentExtension*>(last->ExtensionAt(0))->Lines,
              std::vector<std::string>{"abc"});
    EXPECT_EQ(last->PlacementRect(), Rect(2, 1, 3, 2));
    EXPECT_EQ(last->LocalColorMap().Count(), 4);
    EXPECT_EQ(last->LocalColorMap().Entry(2), (TGIFColor{7, 8, 9}));
    EXPECT_EQ(last->PixelData()[0], 2);
  }
}

TEST(GIFWriter, RefusesWhatCannotBeWritten) {
  TMemoryStream stream;
  EXPECT_THROW(TGIFWriter(stream, {.Version = 3}), GIFException);
  EXPECT_THROW(TGIFWriter(stream, {.Width = 65536}), GIFException);
  EXPECT_EQ(stream.Size(), 0);
  // Five colours do not fit the four entries of size bits 1.
  TGIFWriter writer(stream, {});
  const std::vector<TGIFColor> five(5);
  const uint8_t pixel = 0;
  EXPECT_THROW(
      writer.WriteImage({.Width = 1, .Height = 1, .LocalColors = five, .SizeBits = 1}, &pixel, 3),
      GIFException);
}

TEST(GIFWriter, LoopCountsBeyondOneByteReadBackEqual) {
  for (const uint16_t count : {uint16_t{256}, uint16_t{1000}, uint16_t{65535}}) {
    SCOPED_TRACE(count);
    const uint8_t pixel = 1;
    TMemoryStream written;
    TGIFWriter writer(written, {.Width = 1, .Height = 1, .GlobalColors = {{0, 0, 0}, {9, 9, 9}}});
    writer.WriteLoopExtension(count);
    writer.WriteImage({.Width = 1, .Height = 1}, &pixel, 1);
    writer.Finish();

    TGIFImage model;
    auto frame = std::make_unique<TGIFSubImage>(&model);
    frame->SetPlacement(0, 0, 1, 1);
    frame->LocalColorMap().AppendColor(RGBColor(0, 0, 0));
    frame->LocalColorMap().AppendColor(RGBColor(9, 9, 9));
    auto loop = std::make_unique<TGIFAppExtNSLoop>(frame.get());
    loop->LoopCount = count;
    frame->Extensions().Append(std::move(loop));
    model.AddFrame(std::move(frame));

    for (const Bytes& bytes : {written.Bytes(), Save(model)}) {
      TGIFImage image;
      Load(image, bytes);
      ASSERT_EQ(image.Frames().Count(), 1);
      const auto* read = dynamic_cast<TGIFAppExtNSLoop*>(image.Frames().FrameAt(0)->ExtensionAt(0));
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->LoopCount, count);
    }
  }
}

// Distance 10 from (106, 8, 0) to (100, 0, 0) is exactly 10 (6² + 8² = 10²); (106, 8, 1) lies one
// blue level beyond. The row 0 1 0 2 0 3 enters the string "0 1" first; pixel 3 (colour 2) then
// continues "0" as "0 1" within the distance, pixel 5 (colour 3) is one level too far and stays.
// Pixel 4 starts a new string (nothing follows "0 1" yet) and drops the carried error.
TEST(LossyLZW, TakesAStringAtExactlyTheDistanceAndNotOneLevelBeyond) {
  const std::vector<TPaletteEntry> colors = {
      {0, 0, 0, 0}, {100, 0, 0, 0}, {106, 8, 0, 0}, {106, 8, 1, 0}};
  std::vector<uint8_t> pixels = {0, 1, 0, 2, 0, 3};
  MakeLossyLZWPixels(pixels, colors, 2, 10);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 1, 0, 1, 0, 3}));
  // A distance one larger takes the last pixel too.
  pixels = {0, 1, 0, 2, 0, 3};
  MakeLossyLZWPixels(pixels, colors, 2, 11);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 1, 0, 1, 0, 1}));
}

}  // namespace
}  // namespace zazav
