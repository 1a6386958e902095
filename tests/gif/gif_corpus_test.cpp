/*
 * Runs every file of the GIF test suite through a load, then checks that loop extensions appear
 * exactly in files whose names contain "_loop". Each image is then saved and reloaded, and the
 * reload must keep frame count, width, pixels and transparency. A second save must match the first
 * byte for byte. Warnings are silenced, so only thrown errors fail a file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "gif_model_helpers.h"
#include "support/corpus.h"

namespace zazav {
namespace {

using testing::Bytes;
using testing::Load;
using testing::Save;

// Real GIFs read without failure, keep their loop blocks, and survive a write and a read with
// the same frames, pixels and bytes.
TEST(GIFCorpus, ReadsAndRewritesTheTestSuite) {
  int files = 0;
  for (const std::filesystem::path& file : GifSuiteFiles()) {
    ++files;
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    TGIFImage image;
    image.WarningHandler = [](TPersistent*, int, const std::string&) {};
    image.LoadFromFile(file.string());
    ASSERT_FALSE(image.Empty());
    bool loops = false;
    for (int f = 0; f < image.Frames().Count(); ++f) {
      TGIFSubImage* frame = image.Frames().FrameAt(f);
      for (int e = 0; e < frame->Extensions().Count(); ++e) {
        if (dynamic_cast<TGIFAppExtNSLoop*>(frame->ExtensionAt(e)) != nullptr) loops = true;
      }
    }
    EXPECT_EQ(loops, name.find("_loop") != std::string::npos);

    const Bytes once = Save(image);
    TGIFImage again;
    Load(again, once);
    ASSERT_EQ(again.Frames().Count(), image.Frames().Count());
    EXPECT_EQ(again.Width(), image.Width());
    for (int f = 0; f < image.Frames().Count(); ++f) {
      TGIFSubImage* a = image.Frames().FrameAt(f);
      TGIFSubImage* b = again.Frames().FrameAt(f);
      ASSERT_EQ(a->PixelDataSize(), b->PixelDataSize());
      if (a->PixelDataSize() > 0) {
        EXPECT_EQ(0, std::memcmp(a->PixelData(), b->PixelData(), size_t(a->PixelDataSize())));
      }
      EXPECT_EQ(a->IsTransparent(), b->IsTransparent());
    }
    // The two rewritten outputs are compared with each other, not with the file, so the file's own
    // encoding may differ from what the writer produces.
    EXPECT_EQ(Save(again), once);
  }
  // The suite must hold exactly 13 files, so a missing or added file fails the test.
  EXPECT_EQ(files, 13);
}

}  // namespace
}  // namespace zazav
