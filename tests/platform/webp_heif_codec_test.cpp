// WebP and HEIF decoding on samples made by the formats' own encoders: exact pixels where the
// encoding is lossless, the colours of flat areas where it is not, transparency over the
// background, the first frame of an animation, HEIF rotations, and damaged or oversized data.
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/heif_codec.h"
#include "platform/webp_codec.h"
#include "support/webp_samples.h"

namespace zazav {
namespace {

// Reads pixel (x, y) of a 24-bit bitmap whose row bytes run blue, green, red, so p[2] is red and
// p[0] blue.
TColor PixelAt(const TBitmap& bitmap, int x, int y) {
  const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
  return RGBColor(p[2], p[1], p[0]);
}

// True when every channel differs by at most tolerance: with tolerance 24, (231, 10, 0) is near
// red (255, 0, 0) but (230, 0, 0) is not.
bool Near(TColor a, TColor b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// RGBA pixels: the left half opaque red, the right half opaque blue; with alpha, the bottom row
// is transparent and the row above it half transparent green.
std::vector<uint8_t> Halves(int width, int height, bool alpha) {
  // The width is widened to size_t before multiplying, so the byte count is worked out without int
  // overflow.
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      // With width 8, columns 0 to 3 are red and 4 to 7 blue; an odd width gives blue the extra
      // middle column.
      const bool left = x < width / 2;
      p[0] = left ? 255 : 0, p[1] = 0, p[2] = left ? 0 : 255, p[3] = 255;
      // The alpha rows overwrite the halves just written: for height 6, row 5 is clear and row 4
      // half green.
      if (alpha && y == height - 1) p[0] = p[1] = p[2] = 0, p[3] = 0;
      if (alpha && y == height - 2) p[0] = 0, p[1] = 255, p[2] = 0, p[3] = 128;
    }
  }
  return rgba;
}

// An 8 × 6 lossless file decoded over two backgrounds must give the exact opaque colours and each
// background's alpha blend.
TEST(WebPCodec, LosslessPixelsAndTransparencyOverTheBackground) {
  constexpr TColor kSlate = 0x804020;
  const std::vector<uint8_t> file = EncodeWebPLossless(Halves(8, 6, true), 8, 6);
  ASSERT_FALSE(file.empty());
  // Decoding one file over two backgrounds shows that clear pixels take whatever colour is passed,
  // not one fixed colour.
  for (TColor background : {clWhite, kSlate}) {
    const std::unique_ptr<TBitmap> bitmap = DecodeWebP(file, background);
    ASSERT_EQ(bitmap->Width(), 8);
    ASSERT_EQ(bitmap->Height(), 6);
    EXPECT_EQ(PixelAt(*bitmap, 0, 0), RGBColor(255, 0, 0));
    EXPECT_EQ(PixelAt(*bitmap, 7, 3), RGBColor(0, 0, 255));
    // (3, 5) lies in the fully transparent bottom row, so it must equal the background exactly.
    EXPECT_EQ(PixelAt(*bitmap, 3, 5), background);
    // Green at alpha 128 over the background: (v·128 + bg·127 + 127) / 255.
    auto half = [](unsigned v, unsigned bg) {
      return static_cast<uint8_t>((v * 128 + bg * 127 + 127) / 255);
    };
    // Over white every background channel is 255: green gives (255·128 + 255·127 + 127) / 255 =
    // 255, red and blue give (32385 + 127) / 255 = 127, so (5, 4) must read (127, 255, 127).
    EXPECT_EQ(PixelAt(*bitmap, 5, 4),
              RGBColor(half(0, GetRValue(background)), half(255, GetGValue(background)),
                       half(0, GetBValue(background))));
  }
}

// A 32 × 16 lossy file with no alpha: only approximate colours are checked, at points well inside
// each half.
TEST(WebPCodec, LossyOpaquePicture) {
  const std::vector<uint8_t> rgba = Halves(32, 16, false);
  std::vector<uint8_t> rgb;
  // Keeps the first three bytes of each RGBA pixel, because WebPEncodeRGB takes three bytes a
  // pixel.
  for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i + 3]);
  uint8_t* out = nullptr;
  // Row stride 32 × 3 bytes at quality 90; the encoder allocates out, which is copied into file
  // before WebPFree releases it.
  const size_t size = WebPEncodeRGB(rgb.data(), 32, 16, 32 * 3, 90, &out);
  const std::vector<uint8_t> file(out, out + size);
  WebPFree(out);
  const std::unique_ptr<TBitmap> bitmap = DecodeWebP(file);
  ASSERT_EQ(bitmap->Width(), 32);
  ASSERT_EQ(bitmap->Height(), 16);
  // Columns 4 and 28 lie twelve away from the red-blue edge at x = 16, clear of the smearing lossy
  // coding leaves along it; each channel may be off by 24.
  EXPECT_TRUE(Near(PixelAt(*bitmap, 4, 8), RGBColor(255, 0, 0), 24));
  EXPECT_TRUE(Near(PixelAt(*bitmap, 28, 8), RGBColor(0, 0, 255), 24));
}

// Builds a two-frame 10 × 8 lossless animation whose frames differ only in red, 200 then 10, and
// checks that the decoder returns the first.
TEST(WebPCodec, AnimationGivesItsFirstFrame) {
  WebPAnimEncoderOptions options;
  ASSERT_TRUE(WebPAnimEncoderOptionsInit(&options));
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(10, 8, &options);
  ASSERT_NE(encoder, nullptr);
  WebPConfig config;
  ASSERT_TRUE(WebPConfigInit(&config));
  config.lossless = 1;
  int timestamp = 0;
  for (uint8_t red : {200, 10}) {
    std::vector<uint8_t> rgba(10 * 8 * 4);
    // Blue stays 0 from the vector's zero fill; green is 50 and alpha opaque in both frames.
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = red, rgba[i + 1] = 50, rgba[i + 3] = 255;
    WebPPicture picture;
    ASSERT_TRUE(WebPPictureInit(&picture));
    picture.use_argb = 1, picture.width = 10, picture.height = 8;
    ASSERT_TRUE(WebPPictureImportRGBA(&picture, rgba.data(), 10 * 4));
    ASSERT_TRUE(WebPAnimEncoderAdd(encoder, &picture, timestamp, &config));
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  // A null frame closes the animation, its timestamp giving the end of the last frame.
  ASSERT_TRUE(WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr));
  WebPData data;
  WebPDataInit(&data);
  ASSERT_TRUE(WebPAnimEncoderAssemble(encoder, &data));
  // The bytes are copied out before WebPDataClear releases them.
  const std::vector<uint8_t> file(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);

  const std::unique_ptr<TBitmap> bitmap = DecodeWebP(file);
  ASSERT_EQ(bitmap->Width(), 10);
  ASSERT_EQ(bitmap->Height(), 8);
  // Red 200 in the corner can only come from the first frame, since the second has red 10.
  EXPECT_EQ(PixelAt(*bitmap, 9, 7), RGBColor(200, 50, 0));
}

// Each bad input must throw EInvalidGraphic whose message holds the expected text; decoding
// without error, or another exception type, fails the test.
TEST(WebPCodec, DamagedOrOversizedDataFailsWithOneClearError) {
  const std::vector<uint8_t> good = EncodeWebPLossless(Halves(64, 64, true), 64, 64);
  std::vector<uint8_t> hugeCanvas = {'R', 'I', 'F', 'F', 30, 0, 0, 0, 'W',  'E', 'B', 'P',
                                     'V', 'P', '8', 'X', 10, 0, 0, 0, 0x10, 0,   0,   0};
  // Canvas 16384 × 16384 (stored minus one, 24 bits each), then the start of an image chunk.
  for (uint8_t b : std::initializer_list<uint8_t>{0xFF, 0x3F, 0x00, 0xFF, 0x3F, 0x00})
    hugeCanvas.push_back(b);
  // A VP8L chunk of length zero ends the file where image data would begin, and this case expects
  // the size message rather than the general one.
  for (uint8_t b : std::initializer_list<uint8_t>{'V', 'P', '8', 'L', 0, 0, 0, 0})
    hugeCanvas.push_back(b);
  struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // A RIFF file of another kind, the sample cut in half and its first 20 bytes share the general
  // message; only the oversized canvas expects its own.
  const Bad cases[] = {
      {"not WebP", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "WebP error"},
      {"truncated", {good.begin(), good.begin() + good.size() / 2}, "WebP error"},
      {"header only", {good.begin(), good.begin() + 20}, "WebP error"},
      {"canvas too large", hugeCanvas, "WebP image too large"},
  };
  for (const Bad& bad : cases) {
    try {
      DecodeWebP(bad.bytes);
      ADD_FAILURE() << bad.name << ": decoded";
    } catch (const EInvalidGraphic& e) {
      // Matching a substring lets the message carry more detail around the expected text.
      EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos)
          << bad.name << ": " << e.what();
    }
  }
}

// Encodes RGBA pixels as HEIF with the given compression (HEVC or AV1) and orientation; an
// empty result when this libheif has no encoder for it.
std::vector<uint8_t> EncodeHeif(heif_compression_format format, const std::vector<uint8_t>& rgba,
                                int width, int height, heif_orientation orientation) {
  // Returns an empty vector both when there is no encoder for format and when encoding fails.
  heif_context* ctx = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  std::vector<uint8_t> file;
  if (heif_context_get_encoder_for_format(ctx, format, &encoder).code != heif_error_Ok) {
    heif_context_free(ctx);
    return file;
  }
  heif_encoder_set_lossy_quality(encoder, 95);
  heif_image* image = nullptr;
  // One interleaved plane of four 8-bit channels per pixel, matching the RGBA input.
  heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image);
  heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  // Copied row by row because the plane's stride may exceed width × 4 bytes.
  for (int y = 0; y < height; ++y) {
    std::memcpy(plane + static_cast<size_t>(stride) * y, &rgba[static_cast<size_t>(y) * width * 4],
                static_cast<size_t>(width) * 4);
  }
  heif_encoding_options* options = heif_encoding_options_alloc();
  // The orientation is written into the file with the image; the test cases expect DecodeHEIF to
  // return the picture already turned upright.
  options->image_orientation = orientation;
  const heif_error encoded = heif_context_encode_image(ctx, image, encoder, options, nullptr);
  heif_encoding_options_free(options);
  heif_image_release(image);
  heif_encoder_release(encoder);
  if (encoded.code == heif_error_Ok) {
    heif_writer writer{};
    writer.writer_api_version = 1;
    // A lambda without captures converts to the plain function pointer the writer needs; it
    // appends each chunk to the vector passed as userdata.
    writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
      auto* out = static_cast<std::vector<uint8_t>*>(userdata);
      out->insert(out->end(), static_cast<const uint8_t*>(data),
                  static_cast<const uint8_t*>(data) + size);
      return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
    };
    heif_context_write(ctx, &writer, &file);
  }
  heif_context_free(ctx);
  return file;
}

// One parameter set: the sample's compression, its stored orientation, and where red and blue
// should be in the decoded picture.
struct HeifCase {
  const char* name;
  heif_compression_format format;
  heif_orientation orientation;
  // Where the red half of the 64 × 32 picture ends up once upright: corner pixels that are red
  // and blue, and the upright size.
  int width, height, redX, redY, blueX, blueY;
};

// Parameterised fixture: the test body below runs once for each HeifCase.
class HeifKinds : public testing::TestWithParam<HeifCase> {};

TEST_P(HeifKinds, DecodesUprightWithTransparencyOverTheBackground) {
  const HeifCase& c = GetParam();
  const std::vector<uint8_t> file =
      EncodeHeif(c.format, Halves(64, 32, true), 64, 32, c.orientation);
  // An empty file means this libheif lacks the encoder or encoding failed, so the case is skipped
  // rather than failed.
  if (file.empty()) GTEST_SKIP() << "no encoder for " << c.name << " in this libheif";
  constexpr TColor kSlate = 0x804020;
  const std::unique_ptr<TBitmap> bitmap = DecodeHEIF(file, kSlate);
  ASSERT_EQ(bitmap->Width(), c.width);
  ASSERT_EQ(bitmap->Height(), c.height);
  // Tolerance 40 allows for lossy coding; the hex output shows the pixel read when the check
  // fails.
  EXPECT_TRUE(Near(PixelAt(*bitmap, c.redX, c.redY), RGBColor(255, 0, 0), 40))
      << std::hex << PixelAt(*bitmap, c.redX, c.redY);
  EXPECT_TRUE(Near(PixelAt(*bitmap, c.blueX, c.blueY), RGBColor(0, 0, 255), 40))
      << std::hex << PixelAt(*bitmap, c.blueX, c.blueY);
  // The background check runs only for normally stored cases, where (8, 31) lies in the
  // transparent bottom row of 32.
  if (c.orientation == heif_orientation_normal) {
    // The transparent bottom row shows the background.
    EXPECT_TRUE(Near(PixelAt(*bitmap, 8, 31), kSlate, 24)) << std::hex << PixelAt(*bitmap, 8, 31);
  }
}

// For rotate_90_cw the 64 × 32 picture comes out 32 × 64, red at (16, 4) and blue at (16, 60); for
// the mirror the halves swap, red at (60, 4); each test is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Samples, HeifKinds,
    testing::Values(
        HeifCase{"heic", heif_compression_HEVC, heif_orientation_normal, 64, 32, 4, 4, 60, 4},
        // Rotated a quarter clockwise: the left (red) half becomes the top.
        HeifCase{"heic_rotated", heif_compression_HEVC, heif_orientation_rotate_90_cw, 32, 64, 16,
                 4, 16, 60},
        HeifCase{"avif", heif_compression_AV1, heif_orientation_normal, 64, 32, 4, 4, 60, 4},
        // Mirrored: red on the right.
        HeifCase{"avif_mirrored", heif_compression_AV1, heif_orientation_flip_horizontally, 64, 32,
                 60, 4, 4, 4}),
    [](const testing::TestParamInfo<HeifCase>& p) { return std::string(p.param.name); });

// Empty input, text, and the sample cut to half or to 40 bytes must each throw EInvalidGraphic
// naming a HEIF error.
TEST(HeifCodec, DamagedDataFailsWithOneClearError) {
  std::vector<uint8_t> good =
      EncodeHeif(heif_compression_HEVC, Halves(64, 32, false), 64, 32, heif_orientation_normal);
  if (good.empty()) good = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'};
  const std::vector<std::vector<uint8_t>> cases = {
      {},
      {'n', 'o', 't', ' ', 'h', 'e', 'i', 'f'},
      {good.begin(), good.begin() + good.size() / 2},
      {good.begin(), good.begin() + 40},
  };
  // A return from DecodeHEIF reports the input's size as a failure, and an exception of another
  // type also fails the test.
  for (const std::vector<uint8_t>& bytes : cases) {
    try {
      DecodeHEIF(bytes);
      ADD_FAILURE() << bytes.size() << " bytes: decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find("HEIF error"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zazav
