#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "png_reference.h"
#include "support/corpus.h"

namespace zazav {
namespace {

namespace fs = std::filesystem;

using testing::ReadPNG;
using testing::RGBAImage;

// Every file of the GIF test suite becomes a picture the way a GIF input does (frame 0 at the
// logical screen size, assigned to a bitmap). Where frame 0 covers the screen with a pixel that
// is not transparent, the picture shows what a browser shows for frame 0.
TEST(FrameRenderCorpus, FirstFrameOfEachSuiteFileMatchesTheBrowserFrame) {
  const fs::path gifs = GifSuiteDir();
  int files = 0;
  for (const fs::path& file : GifSuiteFiles()) {
    const std::string name = file.stem().string();
    SCOPED_TRACE(name);
    ++files;
    fs::path expectedFile = gifs / "frames" / (name + "-0.png");
    if (!fs::exists(expectedFile)) expectedFile = gifs / "frames" / (name + ".png");
    const RGBAImage expected = ReadPNG(expectedFile);
    ASSERT_GT(expected.width, 0) << expectedFile;

    TGIFImage image;
    image.WarningHandler = [](TPersistent*, int, const std::string&) {};
    image.LoadFromFile(file.string());
    TBitmap picture;
    picture.Assign(&image);
    ASSERT_EQ(picture.Width(), expected.width);
    ASSERT_EQ(picture.Height(), expected.height);

    TGIFSubImage& frame = *image.Frames().FrameAt(0);
    const int transparent = frame.TransparentIndex();
    int compared = 0;
    for (int y = 0; y < frame.ImageHeight(); ++y) {
      const int sy = frame.ImageTopPosition() + y;
      if (sy >= picture.Height()) break;
      for (int x = 0; x < frame.ImageWidth(); ++x) {
        const int sx = frame.ImageLeftPosition() + x;
        if (sx >= picture.Width()) break;
        if (frame.PixelAt(x, y) == transparent) continue;
        const uint8_t* want = &expected.pixels[(static_cast<size_t>(sy) * expected.width + sx) * 4];
        ASSERT_EQ(picture.PixelColor(sx, sy), RGBColor(want[0], want[1], want[2]))
            << "at " << sx << "," << sy;
        ++compared;
      }
    }
    if (frame.ImageLeftPosition() < picture.Width() &&
        frame.ImageTopPosition() < picture.Height()) {
      EXPECT_GT(compared, 0);
    } else {
      // A frame 0 wholly off the screen shows nothing of itself, even one of the screen's size.
      for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) ASSERT_EQ(picture.PixelColor(x, y), clBlack);
      }
    }
  }
  EXPECT_EQ(files, 13);
}

}  // namespace
}  // namespace zazav
