// The painter against browsers: every file of the GIF test suite, played once inline, shows
// after each frame what a browser shows for that frame, on every pixel the browser paints.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gif/gif_image.h"
#include "gif/gif_painter.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "png_reference.h"
#include "support/corpus.h"

namespace zazav {
namespace {

namespace fs = std::filesystem;

TEST(PainterCorpus, EachComposedFrameMatchesTheBrowserFrame) {
  const fs::path gifs = GifSuiteDir();
  int files = 0;
  for (const fs::path& file : GifSuiteFiles()) {
    const std::string name = file.stem().string();
    SCOPED_TRACE(name);
    ++files;
    TGIFImage image;
    image.WarningHandler = [](TPersistent*, int, const std::string&) {};
    image.LoadFromFile(file.string());
    TVirtualClock clock;
    image.SetPainterClock(&clock);
    TBitmap surface(image.Width(), image.Height(), TPixelFormat::pf24bit);
    surface.Canvas().BrushColor = PainterBackgroundColor(image);
    surface.Canvas().FillRect(surface.Canvas().ClipRect());

    int shown = 0;
    int opaque = 0;  // pixels compared (a frame wholly off the screen shows none of its own)
    image.OnFramePainted = [&](TPersistent* sender) {
      const int frame = static_cast<TGIFPainter*>(sender)->CurrentFrame();
      SCOPED_TRACE(frame);
      ASSERT_EQ(frame, shown);
      ++shown;
      fs::path expectedFile = gifs / "frames" / (name + "-" + std::to_string(frame) + ".png");
      if (!fs::exists(expectedFile)) expectedFile = gifs / "frames" / (name + ".png");
      const testing::RGBAImage expected = testing::ReadPNG(expectedFile);
      ASSERT_EQ(expected.width, surface.Width()) << expectedFile;
      ASSERT_EQ(expected.height, surface.Height());
      for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
          const uint8_t* want = expected.At(x, y);
          if (want[3] != 255) continue;
          ++opaque;
          ASSERT_EQ(surface.PixelColor(x, y), RGBColor(want[0], want[1], want[2]))
              << "at " << x << "," << y;
        }
      }
    };
    image.StartPainter(nullptr, surface.Canvas(), dfPlayFrames | dfSeeThrough,
                       surface.Canvas().ClipRect());
    EXPECT_EQ(shown, image.Frames().Count());
    EXPECT_GT(opaque, 0);
  }
  EXPECT_EQ(files, 13);
}

}  // namespace
}  // namespace zazav
