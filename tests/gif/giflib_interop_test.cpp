// Interoperability of the image data coders with giflib, and the GIF test suite against giflib.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gif/codec/image_data.h"
#include "gif/codec/interlace_rows.h"
#include "gif/codec/lossy_lzw.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "lzw_test_util.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "support/corpus.h"
#include "support/giflib_io.h"

namespace zazav {
namespace {

using testing::Encode;
using testing::MakePixels;
using testing::TPattern;

// The smallest GIF around one image data block: a global table of 2^bits grey entries.
std::vector<uint8_t> WrapBlock(const std::vector<uint8_t>& block, int bits, int w, int h,
                               bool interlaced) {
  // Writes the signature, then the logical screen; u16 stores values low byte first, so a width of
  // 300 becomes 0x2C, 0x01.
  std::vector<uint8_t> f = {'G', 'I', 'F', '8', '9', 'a'};
  auto u16 = [&](int v) {
    f.push_back(static_cast<uint8_t>(v));
    f.push_back(static_cast<uint8_t>(v >> 8));
  };
  u16(w);
  u16(h);
  // 0x80 sets the global colour table flag and the low three bits hold bits − 1, so the table has
  // 2^bits entries; for example, bits 4 gives 0x83 and 16 entries. Background index and aspect
  // ratio follow as zero.
  f.push_back(static_cast<uint8_t>(0x80 | (bits - 1)));
  f.push_back(0);
  f.push_back(0);
  // Entry i is the grey (i, i, i), so the table takes 3 × 2^bits bytes, which is the offset
  // GiflibImageDataDecodesWithOurs relies on.
  for (int i = 0; i < (1 << bits); ++i) f.insert(f.end(), 3, static_cast<uint8_t>(i));
  // Image separator, then a frame at 0, 0 as large as the screen.
  f.push_back(0x2C);
  u16(0);
  u16(0);
  u16(w);
  u16(h);
  // 0x40 is the interlace flag; no local table is set, so the global one applies.
  f.push_back(interlaced ? 0x40 : 0);
  // block must already hold its minimum code size byte, its sub-blocks and the terminator, as
  // Encode returns it; 0x3B is the trailer.
  f.insert(f.end(), block.begin(), block.end());
  f.push_back(0x3B);
  return f;
}

TEST(GiflibInterop, OurImageDataDecodesWithGiflib) {
  const struct {
    TPattern pattern;
    int w, h;
  } shapes[] = {{TPattern::Random, 1, 1},     {TPattern::Random, 13, 7},
                {TPattern::Random, 200, 200}, {TPattern::Runs, 130, 130},
                {TPattern::Gradient, 99, 45}, {TPattern::Flat, 300, 300}};
  // The seed grows with each case, so every frame gets different pixels.
  uint32_t seed = 11;
  for (TGIFEncoding e : {TGIFEncoding::enLZW, TGIFEncoding::enRunLength}) {
    for (int bits = 1; bits <= 8; ++bits) {
      for (const auto& s : shapes) {
        for (bool interlaced : {false, true}) {
          // A colour count of 1 << bits keeps every pixel inside the global table.
          const auto pixels = MakePixels(s.pattern, s.w, s.h, 1 << bits, seed++);
          const auto file =
              WrapBlock(Encode(e, bits, s.w, s.h, interlaced, pixels), bits, s.w, s.h, interlaced);
          const auto frames = GiflibDecode(file);
          ASSERT_EQ(frames.size(), 1u);
          ASSERT_EQ(frames[0].pixels, pixels) << "encoding " << int(e) << " bits " << bits << " "
                                              << s.w << "x" << s.h << " interlaced " << interlaced;
        }
      }
    }
  }
}

TEST(GiflibInterop, LossyPixelsCodeShorterAndDecodeAlikeWithGiflibAndOurs) {
  // A noisy grey gradient, as dithering leaves it, over grey ramps of 4 to 256 entries: small code
  // sizes fill and restart their tables many times over a frame.
  constexpr int kWidth = 300, kHeight = 200;
  // A fixed seed makes the noise, and so the sizes compared below, the same on every run.
  std::mt19937 random(3);
  for (int bits : {2, 4, 6, 8}) {
    const int colors = 1 << bits;
    std::vector<TPaletteEntry> ramp(static_cast<size_t>(colors));
    for (int i = 0; i < colors; ++i) {
      // Evenly spaced greys; with bits 2 the ramp is 0, 85, 170, 255.
      const auto v = static_cast<uint8_t>(i * 255 / (colors - 1));
      ramp[static_cast<size_t>(i)] = {v, v, v, 0};
    }
    std::vector<uint8_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // The ramp index follows x, plus noise of −1, 0 or +1, clamped to the table. With 4
        // colours at x 150, 150 × 3 / 299 = 1, so the level lands on 0, 1 or 2.
        const int level = x * (colors - 1) / (kWidth - 1) + static_cast<int>(random() % 3) - 1;
        pixels[static_cast<size_t>(y) * kWidth + x] =
            static_cast<uint8_t>(std::clamp(level, 0, colors - 1));
      }
    }
    std::vector<uint8_t> same = pixels;
    // A tolerance of 0 must leave every pixel as it was.
    MakeLossyLZWPixels(same, ramp, bits, 0);
    EXPECT_EQ(same, pixels);
    const size_t exactSize =
        Encode(TGIFEncoding::enLZW, bits, kWidth, kHeight, false, pixels).size();
    std::vector<uint8_t> lossy = pixels;
    // Up to two steps of the ramp away (a step is √3 × 255 / (colours − 1) in RGB).
    MakeLossyLZWPixels(lossy, ramp, bits, 2 * 255 / (colors - 1) + 4);
    EXPECT_NE(lossy, pixels);
    const auto block = Encode(TGIFEncoding::enLZW, bits, kWidth, kHeight, false, lossy);
    // The lossy block must be under 90% of the exact one.
    EXPECT_LT(block.size(), exactSize * 9 / 10) << bits;
    const auto frames = GiflibDecode(WrapBlock(block, bits, kWidth, kHeight, false));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].pixels, lossy) << bits;
    // Both decoders must give the altered pixels exactly, so the saving comes from the pixel
    // values alone.
    EXPECT_EQ(testing::Decode(block, kWidth, kHeight, false).pixels, lossy) << bits;
  }
  // Pixel 4 lies outside a 2-bit table of 4 entries.
  std::vector<uint8_t> outside = {0, 1, 4};
  EXPECT_THROW(MakeLossyLZWPixels(outside, std::vector<TPaletteEntry>(4), 2, 10), Exception);
}

TEST(GiflibInterop, RunLongerThanOneTableOfRunCodesDecodesWithGiflib) {
  // A single colour over 9 million pixels is long enough for the run-length encoder to carry a run
  // on after a clear, which giflib must follow.
  const std::vector<uint8_t> pixels(3000 * 3000, 5);
  for (int bits : {3, 8}) {
    const auto block = Encode(TGIFEncoding::enRunLength, bits, 3000, 3000, false, pixels);
    const auto frames = GiflibDecode(WrapBlock(block, bits, 3000, 3000, false));
    ASSERT_EQ(frames.size(), 1u);
    // Comparing with == keeps gtest from printing two 9-million-pixel vectors on failure.
    EXPECT_TRUE(frames[0].pixels == pixels) << bits;
  }
}

TEST(GiflibInterop, GiflibImageDataDecodesWithOurs) {
  uint32_t seed = 5;
  for (int bits = 1; bits <= 8; ++bits) {
    for (auto [w, h] : {std::pair{1, 1}, {17, 5}, {200, 200}, {130, 130}}) {
      for (TPattern pattern : {TPattern::Random, TPattern::Runs}) {
        for (bool interlaced : {false, true}) {
          const auto pixels = MakePixels(pattern, w, h, 1 << bits, seed++);
          const auto file = GiflibEncode(pixels, bits, w, h, interlaced);
          // Header, global table and image descriptor come before the image data.
          const size_t start = 13 + 3 * (size_t{1} << bits) + 10;
          ASSERT_GT(file.size(), start);
          ASSERT_EQ(file[start - 10], 0x2C);
          std::vector<uint8_t> decoded(static_cast<size_t>(w) * h, 0);
          TMemoryStream in(std::vector<uint8_t>(file.begin() + start, file.end()));
          std::vector<std::string> warnings;
          ReadImageDataBlock(in, decoded.data(), w, h, interlaced,
                             [&](const std::string& m) { warnings.push_back(m); });
          ASSERT_EQ(decoded, pixels) << "bits " << bits << " " << w << "x" << h;
          EXPECT_TRUE(warnings.empty());
          // The reader must stop right after the terminator, leaving only the trailer unread.
          EXPECT_EQ(in.Position(), static_cast<int64_t>(file.size() - start - 1));  // trailer
        }
      }
    }
  }
}

TEST(GiflibInterop, TestSuiteFramesMatchGiflib) {
  int files = 0;
  for (const std::filesystem::path& file : GifSuiteFiles()) {
    ++files;
    SCOPED_TRACE(file.filename().string());
    const std::vector<uint8_t> bytes = ReadWholeFile(file.string());
    const auto want = GiflibDecode(bytes);
    TGIFImage image;
    std::vector<std::string> warnings;
    image.WarningHandler = [&](TPersistent*, int, const std::string& m) { warnings.push_back(m); };
    TMemoryStream stream(bytes);
    ASSERT_NO_THROW(image.LoadFromStream(stream));
    // gtest evaluates the streamed message only on failure, so front() is only called when there
    // is a warning.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    std::vector<const TGIFSubImage*> frames;
    for (int i = 0; i < image.Frames().Count(); ++i) {
      const TGIFSubImage* frame = image.Frames().FrameAt(i);
      // Frames without pixel data are skipped so that the count lines up with giflib's frames.
      if (frame->PixelData() != nullptr) frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), want.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      ASSERT_EQ(frames[i]->ImageWidth(), want[i].width);
      ASSERT_EQ(frames[i]->ImageHeight(), want[i].height);
      const uint8_t* p = frames[i]->PixelData();
      EXPECT_EQ(std::vector<uint8_t>(p, p + want[i].pixels.size()), want[i].pixels)
          << "frame " << i;
    }
  }
  // More than 10 files are required, so an empty or missing suite cannot pass.
  EXPECT_GT(files, 10);
}

}  // namespace
}  // namespace zazav
