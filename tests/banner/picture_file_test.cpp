#include "banner/picture_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "banner/banner_test_pictures.h"
#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "support/scratch_directory.h"

namespace zazav {
namespace {

namespace fs = std::filesystem;

class PictureFiles : public TScratchDirectoryTest {};

TEST_F(PictureFiles, KindIsChosenByTheExtensionInAnyCase) {
  struct Case {
    const char* name;
    TPictureFileKind kind;
  } cases[] = {
      {"a.bmp", TPictureFileKind::pkBitmap},       {"A.BMP", TPictureFileKind::pkBitmap},
      {"photo.jpeg", TPictureFileKind::pkJPEG},    {"PHOTO.JPG", TPictureFileKind::pkJPEG},
      {"x.JpEg", TPictureFileKind::pkJPEG},        {"a.Gif", TPictureFileKind::pkGIF},
      {"dir.v2/b.gif", TPictureFileKind::pkGIF},   {"a.png", TPictureFileKind::pkPNG},
      {"A.WebP", TPictureFileKind::pkWebP},        {"IMG_1.HEIC", TPictureFileKind::pkHEIF},
      {"b.heif", TPictureFileKind::pkHEIF},        {"c.Avif", TPictureFileKind::pkHEIF},
      {"a.tiff", TPictureFileKind::pkNone},        {"a.webm", TPictureFileKind::pkNone},
      {"a.ico", TPictureFileKind::pkNone},         {"gif", TPictureFileKind::pkNone},
      {"dir.gif/noext", TPictureFileKind::pkNone}, {"a.gif.txt", TPictureFileKind::pkNone},
      {"a.bmpx", TPictureFileKind::pkNone},        {"", TPictureFileKind::pkNone},
  };
  for (const Case& c : cases) EXPECT_EQ(PictureFileKind(c.name), c.kind) << c.name;
}

TEST_F(PictureFiles, AFileThatFailsToLoadLeavesTheSlotAsItWas) {
  TBitmap slot;
  Picture(91, 92, 1)->SaveToFile(Path("good.bmp"));
  ASSERT_TRUE(LoadImageFile(Path("good.bmp"), slot));
  EXPECT_EQ(slot.Width(), 91);
  EXPECT_EQ(slot.Height(), 92);

  std::ofstream(Path("bad.bmp")) << "BM not really";
  std::ofstream(Path("bad.gif")) << "GIF89a";
  std::ofstream(Path("bad.jpg")) << "\xFF\xD8 no more";
  std::ofstream(Path("bad.png")) << "\x89PNG\r\n\x1a\n";
  std::ofstream(Path("bad.webp")) << "RIFF\x04\0\0\0WEBP";
  std::ofstream(Path("bad.heic")) << "\0\0\0\x18"
                                     "ftypheic";
  for (const char* name :
       {"bad.bmp", "bad.gif", "bad.jpg", "bad.png", "bad.webp", "bad.heic", "missing.jpeg"}) {
    EXPECT_THROW(LoadImageFile(Path(name), slot), Exception) << name;
    EXPECT_EQ(slot.Width(), 91) << name;
  }
  EXPECT_FALSE(LoadImageFile(Path("good.tiff"), slot));
  EXPECT_EQ(slot.Width(), 91);
}

TEST_F(PictureFiles, AGIFContributesItsFirstFrameAtItsLogicalScreenSize) {
  const std::vector<std::shared_ptr<TBitmap>> pictures = {Picture(90, 90, 1), Picture(90, 90, 2)};
  auto gif = ComposeBanner(2, SourceOf(pictures), Settings(100, 95, 3, 1));
  gif->SaveToFile(Path("two.GIF"));
  TBitmap slot;
  ASSERT_TRUE(LoadImageFile(Path("two.GIF"), slot));
  ASSERT_EQ(slot.Width(), 100);
  ASSERT_EQ(slot.Height(), 95);
  TGIFSubImage& frame = *gif->Frames().FrameAt(0);
  for (int y = 0; y < 95; y += 7) {
    for (int x = 0; x < 100; x += 3) {
      const TGIFColor& c = frame.LocalColorMap().Entry(frame.PixelAt(x, y));
      ASSERT_EQ(slot.PixelColor(x, y), RGBColor(c.Red, c.Green, c.Blue)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace zazav
