/*
 * Tests building a banner picture source from file names: selecting files by extension, naming the
 * failing file in its error, decoding JPEGs while they are drawn without changing the banner,
 * repeating the previous frame for a file with no picture, and drawing frames once for several
 * banner sizes. A source is a callable from a picture index to a bitmap. Failures surface as
 * EPictureError starting with "cannot read <name>: ".
 */
#include "banner/picture_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "banner/banner_test_pictures.h"
#include "banner/drawn_frames.h"
#include "banner/make_banner.h"
#include "banner/picture_file.h"
#include "gif/gif_image.h"
#include "platform/png_jpeg_writer.h"
#include "platform/stream.h"
#include "support/jpeg_samples.h"
#include "support/scratch_directory.h"

namespace zazav {
namespace {

namespace fs = std::filesystem;

// Used only for its scratch directory.
class PictureSource : public TScratchDirectoryTest {};

TEST_F(PictureSource, PictureFilesAreSelectedByExtensionInTheirOrder) {
  // Both lists keep the input order; the extension check ignores case, and a name with no
  // extension is skipped.
  const TPictureFileSelection s =
      SelectPictureFiles({"b.GIF", "notes.txt", "a.jpeg", "noext", "c.bmp", "d.tiff"});
  EXPECT_EQ(s.Pictures, (std::vector<std::string>{"b.GIF", "a.jpeg", "c.bmp"}));
  EXPECT_EQ(s.Skipped, (std::vector<std::string>{"notes.txt", "noext", "d.tiff"}));
}

TEST_F(PictureSource, AFileThatCannotBeReadIsNamedInTheFailure) {
  Picture(90, 90, 1)->SaveToFile(Path("good.bmp"));
  std::ofstream(Path("broken.jpg")) << "\xFF\xD8\xFF not a JPEG";
  // Making the source reads nothing, so bad names do not fail here; each index is read and can
  // fail only when it is called.
  const TBannerPictureSource source =
      PictureFileSource({Path("good.bmp"), Path("broken.jpg"), Path("missing.gif"), "x.txt"});
  EXPECT_EQ(source(0)->Width(), 90);
  for (int i = 1; i < 4; ++i) {
    try {
      source(i);
      ADD_FAILURE() << i;
    } catch (const EPictureError& e) {
      // Index 0 loaded without error; its entry is never compared.
      const std::string names[] = {"", Path("broken.jpg"), Path("missing.gif"), "x.txt"};
      // rfind from position 0 returning 0 means the message starts with the prefix.
      EXPECT_EQ(std::string(e.what()).rfind("cannot read " + names[i] + ": ", 0), 0u) << e.what();
    }
  }
}

// JPEG files are decoded while they are drawn: the banner is the one made from the pictures
// decoded whole, and data that fails past its header fails the composition naming the file.
TEST_F(PictureSource, JPEGFilesDecodedWhileDrawnGiveTheSameBanner) {
  std::vector<std::string> files;
  std::vector<std::shared_ptr<TBitmap>> decoded;
  std::vector<uint8_t> last;
  // Three different sizes, so each picture is scaled differently under both fits.
  for (int i = 0; i < 3; ++i) {
    EncodeSpec spec;
    spec.width = 150 + 40 * i;
    spec.height = 110 + 7 * i;
    spec.quality = 90;
    const std::shared_ptr<TBitmap> picture = Picture(spec.width, spec.height, i + 1);
    std::vector<uint8_t> rgb;
    // The bitmap's three bytes per pixel are taken in reverse order to give the encoder RGB.
    for (int y = 0; y < spec.height; ++y) {
      const uint8_t* row = picture->ScanLine(y);
      for (int x = 0; x < spec.width; ++x)
        rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    last = EncodeJpeg(spec, rgb);
    files.push_back(Path(std::string("p") + static_cast<char>('0' + i) + ".jpg"));
    TMemoryStream(last).SaveToFile(files.back());
    // The reference bitmaps are the same files decoded whole.
    decoded.push_back(LoadPictureFile(files.back()));
  }
  // Stretch and cover each scale and crop differently, and both must give identical bytes from
  // either source.
  for (TBannerFit fit : {TBannerFit::bfStretch, TBannerFit::bfCover}) {
    TBannerSettings settings = Settings(130, 90, 3, 1);
    settings.Fit = fit;
    const TComposedBanner fromFiles = ComposeBanner(3, PictureFileSource(files), settings);
    const TComposedBanner fromBitmaps = ComposeBanner(3, SourceOf(decoded), settings);
    EXPECT_EQ(fromFiles.Bytes, fromBitmaps.Bytes);
  }

  // Cut right after the scan header: the header reads, the first rows do not.
  const size_t scan = ScanDataStart(last);
  ASSERT_NE(scan, 0u);
  // Overwrites the third file, so only that file's failure is expected.
  TMemoryStream(std::vector<uint8_t>(last.begin(), last.begin() + static_cast<ptrdiff_t>(scan) + 4))
      .SaveToFile(files.back());
  // The whole message is compared, not only its prefix.
  std::string want = "cannot read ";
  want += files.back();
  want += ": JPEG error: Premature end of JPEG file";
  try {
    ComposeBanner(3, PictureFileSource(files), Settings(130, 90, 3, 1));
    ADD_FAILURE() << "composed";
  } catch (const EPictureError& e) {
    EXPECT_EQ(e.what(), want);
  }
}

TEST_F(PictureSource, AFileWithoutAPictureIsReportedOnceAndRepeatsThePreviousFrame) {
  // A GIF with a logical screen and no frame: header, screen descriptor, trailer.
  const char emptyGIF[] = "GIF89a\x01\x00\x01\x00\x00\x00\x00\x3B";
  std::ofstream(Path("empty.gif"), std::ios::binary).write(emptyGIF, sizeof emptyGIF - 1);
  Picture(120, 100, 3)->SaveToFile(Path("a.bmp"));
  // Runs single- and multi-threaded; with two threads reports may arrive in any order, hence the
  // sort.
  for (int threads : {1, 2}) {
    std::vector<std::pair<int, std::string>> reported;
    const TBannerPictureSource source = PictureFileSource(
        {Path("a.bmp"), Path("empty.gif"), Path("empty.gif")},
        [&](int index, const std::string& name) { reported.emplace_back(index, name); });
    // Each empty file still takes a frame, so the GIF keeps three.
    auto gif = ComposeImage(3, source, Settings(100, 90, 3, threads));
    ASSERT_EQ(gif->Frames().Count(), 3);
    // Both empty entries must each be reported once, by their own index.
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<std::pair<int, std::string>>{{1, Path("empty.gif")},
                                                                  {2, Path("empty.gif")}}))
        << threads;
    const TGIFSubImage& first = *gif->Frames().FrameAt(0);
    // Frames 1 and 2 repeat frame 0 exactly, because each empty file repeats the frame before it.
    for (int k = 1; k < 3; ++k) {
      const TGIFSubImage& frame = *gif->Frames().FrameAt(k);
      EXPECT_EQ(std::vector<uint8_t>(frame.PixelData(), frame.PixelData() + frame.PixelDataSize()),
                std::vector<uint8_t>(first.PixelData(), first.PixelData() + first.PixelDataSize()));
    }
  }
}

// Frames drawn for several banners at once: each picture file read once for all of them, and the
// banners, plain or within a budget, the bytes the pictures give each alone.
TEST_F(PictureSource, FramesDrawnForSeveralBannersGiveTheSameBanners) {
  const char emptyGIF[] = "GIF89a\x01\x00\x01\x00\x00\x00\x00\x3B";
  std::ofstream(Path("empty.gif"), std::ios::binary).write(emptyGIF, sizeof emptyGIF - 1);
  Picture(120, 100, 1)->SaveToFile(Path("b.bmp"));
  for (const char* name : {"a.jpg", "c.jpg"}) {
    // The first character of the name seeds the picture, so the two JPEGs differ.
    const std::vector<uint8_t> jpeg = EncodeJPEG(*Picture(160, 120, name[0]));
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()),
               static_cast<std::streamsize>(jpeg.size()));
  }
  const std::vector<std::string> names = {Path("a.jpg"), Path("empty.gif"), Path("b.bmp"),
                                          Path("c.jpg")};
  // Alone, the JPEGs decode while they are drawn; drawn for several, when they are read.
  const TBannerPictureSource files = PictureFileSource(names);
  const TBannerPictureSource decoded = PictureFileSource(names, {}, {}, INT64_MAX);
  // Atomic counters, because drawing with two threads may read pictures concurrently.
  std::vector<std::atomic<int>> reads(4);
  // Wraps the decoding source to count how often each index is read.
  const TBannerPictureSource counted = [&](int index) {
    reads[static_cast<size_t>(index)]++;
    return decoded(index);
  };
  // The second size has another aspect ratio, a contain fit and a background, so its frames differ
  // from the first's.
  std::vector<TBannerSettings> sizes = {Settings(100, 90, 3, 2), Settings(320, 50, 3, 2)};
  sizes[1].Fit = TBannerFit::bfContain;
  sizes[1].Background = RGBColor(0x20, 0x30, 0x40);
  // Draws the frames for both sizes at once; every picture must have been read exactly once.
  const auto drawn = DrawFramesForEach(4, counted, sizes, 2);
  for (const std::atomic<int>& n : reads) EXPECT_EQ(n, 1);
  for (size_t k = 0; k < sizes.size(); ++k) {
    SCOPED_TRACE(k);
    // A banner made from the pre-drawn frames must equal the one composed straight from the files.
    EXPECT_EQ(MakeBanner(sizes[k], 4, counted, {}, nullptr, drawn[k].get()).Bytes,
              ComposeBanner(4, files, sizes[k]).Bytes);
    TBannerSettings budget = sizes[k];
    // A budget of 60% of the plain size forces the search to choose other settings.
    budget.MaxBytes = ComposeBanner(4, files, sizes[k]).Size * 6 / 10;
    EXPECT_EQ(MakeBanner(budget, 4, counted, {}, nullptr, drawn[k].get()).Bytes,
              MakeBanner(budget, 4, files).Bytes);
  }
  // Still one read each after every banner, so the pre-drawn frames were reused.
  for (const std::atomic<int>& n : reads) EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace zazav
