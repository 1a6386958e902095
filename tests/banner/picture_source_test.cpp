#include "banner/picture_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "banner/banner_test_pictures.h"
#include "gif/gif_image.h"
#include "scratch_directory.h"

namespace zazav {
namespace {

namespace fs = std::filesystem;

class PictureSource : public TScratchDirectoryTest {};

TEST_F(PictureSource, PictureFilesAreSelectedByExtensionInTheirOrder) {
  const TPictureFileSelection s =
      SelectPictureFiles({"b.GIF", "notes.txt", "a.jpeg", "noext", "c.bmp", "d.tiff"});
  EXPECT_EQ(s.Pictures, (std::vector<std::string>{"b.GIF", "a.jpeg", "c.bmp"}));
  EXPECT_EQ(s.Skipped, (std::vector<std::string>{"notes.txt", "noext", "d.tiff"}));
}

TEST_F(PictureSource, AFileThatCannotBeReadIsNamedInTheFailure) {
  Picture(90, 90, 1)->SaveToFile(Path("good.bmp"));
  std::ofstream(Path("broken.jpg")) << "\xFF\xD8\xFF not a JPEG";
  const TBannerPictureSource source =
      PictureFileSource({Path("good.bmp"), Path("broken.jpg"), Path("missing.gif"), "x.txt"});
  EXPECT_EQ(source(0)->Width(), 90);
  for (int i = 1; i < 4; ++i) {
    try {
      source(i);
      ADD_FAILURE() << i;
    } catch (const EPictureError& e) {
      const std::string names[] = {"", Path("broken.jpg"), Path("missing.gif"), "x.txt"};
      EXPECT_EQ(std::string(e.what()).rfind("cannot read " + names[i] + ": ", 0), 0u) << e.what();
    }
  }
}

TEST_F(PictureSource, AFileWithoutAPictureIsReportedOnceAndRepeatsThePreviousFrame) {
  // A GIF with a logical screen and no frame: header, screen descriptor, trailer.
  const char emptyGIF[] = "GIF89a\x01\x00\x01\x00\x00\x00\x00\x3B";
  std::ofstream(Path("empty.gif"), std::ios::binary).write(emptyGIF, sizeof emptyGIF - 1);
  Picture(120, 100, 3)->SaveToFile(Path("a.bmp"));
  for (int threads : {1, 2}) {
    std::vector<std::pair<int, std::string>> reported;
    const TBannerPictureSource source = PictureFileSource(
        {Path("a.bmp"), Path("empty.gif"), Path("empty.gif")},
        [&](int index, const std::string& name) { reported.emplace_back(index, name); });
    auto gif = ComposeBanner(3, source, Settings(100, 90, 3, threads));
    ASSERT_EQ(gif->Frames().Count(), 3);
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<std::pair<int, std::string>>{{1, Path("empty.gif")},
                                                                  {2, Path("empty.gif")}}))
        << threads;
    const TGIFSubImage& first = *gif->Frames().FrameAt(0);
    for (int k = 1; k < 3; ++k) {
      const TGIFSubImage& frame = *gif->Frames().FrameAt(k);
      EXPECT_EQ(std::vector<uint8_t>(frame.PixelData(), frame.PixelData() + frame.PixelDataSize()),
                std::vector<uint8_t>(first.PixelData(), first.PixelData() + first.PixelDataSize()));
    }
  }
}

}  // namespace
}  // namespace zazav
