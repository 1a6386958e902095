// PNG decoding: every colour type and bit depth against the samples it was written from,
// interlacing, transparency over the background, and damaged or oversized files.
#include "platform/png_codec.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"

namespace zazav {
namespace {

// One test case, listed positionally in the instantiation below; background is the colour that
// transparent pixels blend over.
struct PngCase {
  const char* name;
  int colorType;  // PNG_COLOR_TYPE_*
  int bitDepth;
  bool interlaced = false;
  bool trns = false;  // a tRNS chunk (palette alphas or a transparent key colour)
  TColor background = clWhite;
};

// Samples per pixel for a colour type; the default covers RGBA.
int Channels(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

// A picture of raw samples, one per channel, below 2^bitDepth; reproducible.
struct RawPicture {
  int width = 13, height = 7;  // odd sizes: partial bytes and partial Adam7 passes
  std::vector<std::vector<unsigned>> rows;
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;
  png_color_16 key{};
};

// The generator has a fixed seed, so each case builds the same picture each time. A palette gets
// one entry for each possible index, for example 16 entries at 4 bits, with alphas of 0 for entry
// 0, 128 for entry 1 and 255 for the rest.
RawPicture MakeRaw(const PngCase& c) {
  RawPicture raw;
  const int channels = Channels(c.colorType);
  const unsigned top = (1u << c.bitDepth) - 1;
  unsigned seed = 12345;
  // The comma expression advances the seed by a multiply-add, then returns its bits above the
  // lowest eight.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
    for (unsigned i = 0; i <= top; ++i) {
      raw.palette.push_back({static_cast<png_byte>(next()), static_cast<png_byte>(next()),
                             static_cast<png_byte>(next())});
      raw.paletteAlpha.push_back(static_cast<png_byte>(i == 0 ? 0 : i == 1 ? 128 : 255));
    }
  }
  for (int y = 0; y < raw.height; ++y) {
    std::vector<unsigned> row;
    for (int x = 0; x < raw.width; ++x) {
      for (int ch = 0; ch < channels; ++ch) {
        // Masking keeps each sample below 2^bitDepth, so palette indices always fall inside the
        // palette of top + 1 entries.
        unsigned v = next() & top;
        // Alpha covers fully transparent, fully opaque and in between.
        if ((ch == 1 && channels == 2) || ch == 3) v = x % 3 == 0 ? 0 : x % 3 == 1 ? top : v;
        row.push_back(v);
      }
    }
    raw.rows.push_back(std::move(row));
  }
  // Taking the key from pixel (0,0) makes at least that pixel transparent; any other pixel with
  // the same samples is transparent too.
  if (c.trns && c.colorType != PNG_COLOR_TYPE_PALETTE) {
    // The key is the first pixel's colour.
    const std::vector<unsigned>& first = raw.rows[0];
    if (c.colorType == PNG_COLOR_TYPE_GRAY) {
      raw.key.gray = static_cast<png_uint_16>(first[0]);
    } else {
      raw.key.red = static_cast<png_uint_16>(first[0]);
      raw.key.green = static_cast<png_uint_16>(first[1]);
      raw.key.blue = static_cast<png_uint_16>(first[2]);
    }
  }
  return raw;
}

// libpng write callback, which appends each chunk of output to the vector given as the io pointer.
void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// libpng errors longjmp back to setjmp; the struct is freed and an empty vector is returned, which
// the caller's ASSERT_FALSE then rejects.
std::vector<uint8_t> EncodePng(const PngCase& c, const RawPicture& raw) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng failed to write " << c.name;
    return {};
  }
  png_set_write_fn(png, &out, WriteToVector, nullptr);
  png_set_IHDR(png, info, raw.width, raw.height, c.bitDepth, c.colorType,
               c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, raw.palette.data(), static_cast<int>(raw.palette.size()));
    if (c.trns) {
      png_set_tRNS(png, info, raw.paletteAlpha.data(), static_cast<int>(raw.paletteAlpha.size()),
                   nullptr);
    }
  } else if (c.trns) {
    // png_set_tRNS takes a non-const pointer to the key colour.
    png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(&raw.key));
  }
  png_write_info(png, info);
  // Pack the samples big-endian, MSB first, as the file holds them.
  const int channels = Channels(c.colorType);
  std::vector<std::vector<png_byte>> packed;
  for (const std::vector<unsigned>& row : raw.rows) {
    // Bits per row rounded up to whole bytes: 13 one-bit grey samples take 2 bytes, and 13 RGB
    // pixels at 16 bits take 78.
    std::vector<png_byte> bytes((raw.width * channels * c.bitDepth + 7) / 8, 0);
    for (size_t i = 0; i < row.size(); ++i) {
      if (c.bitDepth == 16) {
        bytes[2 * i] = static_cast<png_byte>(row[i] >> 8);
        bytes[2 * i + 1] = static_cast<png_byte>(row[i]);
      } else {
        const size_t bit = i * c.bitDepth;
        // Packs from the high bit down; at 2 bits, sample 5 starts at bit 10, so it goes into byte
        // 1 shifted left by 8 − 2 − 2 = 4.
        bytes[bit / 8] |= static_cast<png_byte>(row[i] << (8 - c.bitDepth - bit % 8));
      }
    }
    packed.push_back(std::move(bytes));
  }
  std::vector<png_bytep> pointers;
  for (auto& row : packed) pointers.push_back(row.data());
  // With Adam7 set, png_write_image makes the interlace passes itself from these full rows.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The colour the decoder must give each pixel, worked out from the raw samples.
TColor Expected(const PngCase& c, const RawPicture& raw, int x, int y) {
  const int channels = Channels(c.colorType);
  const unsigned top = (1u << c.bitDepth) - 1;
  // Points at this pixel's first sample within its row.
  const unsigned* s = &raw.rows[y][static_cast<size_t>(x) * channels];
  // To 8 bits: low depths scale up exactly, 16 bits keep the high byte.
  auto to8 = [&](unsigned v) { return c.bitDepth == 16 ? v >> 8 : v * 255 / top; };
  unsigned r, g, b, a = 255;
  if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
    const png_color& p = raw.palette[s[0]];
    r = p.red, g = p.green, b = p.blue;
    if (c.trns) a = raw.paletteAlpha[s[0]];
  } else if (channels <= 2) {
    r = g = b = to8(s[0]);
    if (channels == 2) a = to8(s[1]);
    // The key is compared with the raw sample at file depth, before scaling to 8 bits.
    if (c.trns && s[0] == raw.key.gray) a = 0;
  } else {
    r = to8(s[0]), g = to8(s[1]), b = to8(s[2]);
    if (channels == 4) a = to8(s[3]);
    if (c.trns && s[0] == raw.key.red && s[1] == raw.key.green && s[2] == raw.key.blue) a = 0;
  }
  // Rounded blend over the background; a = 128 with v = bg = 255 gives (32640 + 32385 + 127) / 255
  // = 255.
  auto blend = [a](unsigned v, unsigned bg) { return (v * a + bg * (255 - a) + 127) / 255; };
  return RGBColor(static_cast<uint8_t>(blend(r, GetRValue(c.background))),
                  static_cast<uint8_t>(blend(g, GetGValue(c.background))),
                  static_cast<uint8_t>(blend(b, GetBValue(c.background))));
}

// A 24-bit scan line holds each pixel as blue, green, red, so the bytes are reversed into
// RGBColor.
TColor PixelAt(const TBitmap& bitmap, int x, int y) {
  const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
  return RGBColor(p[2], p[1], p[0]);
}

class PngKinds : public testing::TestWithParam<PngCase> {};

// Round trip: the decoder's 24-bit output must equal, pixel by pixel, the colour computed from the
// raw samples.
TEST_P(PngKinds, DecodesToTheSamplesWritten) {
  const PngCase& c = GetParam();
  const RawPicture raw = MakeRaw(c);
  const std::vector<uint8_t> file = EncodePng(c, raw);
  ASSERT_FALSE(file.empty());
  const std::unique_ptr<TBitmap> bitmap = DecodePNG(file, c.background);
  ASSERT_EQ(bitmap->Width(), raw.width);
  ASSERT_EQ(bitmap->Height(), raw.height);
  ASSERT_EQ(bitmap->PixelFormat(), TPixelFormat::pf24bit);
  for (int y = 0; y < raw.height; ++y) {
    for (int x = 0; x < raw.width; ++x) {
      ASSERT_EQ(PixelAt(*bitmap, x, y), Expected(c, raw, x, y)) << "at " << x << "," << y;
    }
  }
}

constexpr TColor kSlate = 0x804020;  // red 0x20, green 0x40, blue 0x80

// The lambda makes each case's name its test name; palette1 has no tRNS, so all of its pixels are
// opaque.
INSTANTIATE_TEST_SUITE_P(
    AllColourTypes, PngKinds,
    testing::Values(
        PngCase{"grey1", PNG_COLOR_TYPE_GRAY, 1}, PngCase{"grey2", PNG_COLOR_TYPE_GRAY, 2},
        PngCase{"grey4", PNG_COLOR_TYPE_GRAY, 4}, PngCase{"grey8", PNG_COLOR_TYPE_GRAY, 8},
        PngCase{"grey16", PNG_COLOR_TYPE_GRAY, 16},
        PngCase{"grey8key", PNG_COLOR_TYPE_GRAY, 8, false, true, kSlate},
        PngCase{"grey16key", PNG_COLOR_TYPE_GRAY, 16, false, true, kSlate},
        PngCase{"rgb8", PNG_COLOR_TYPE_RGB, 8}, PngCase{"rgb16", PNG_COLOR_TYPE_RGB, 16},
        PngCase{"rgb8key", PNG_COLOR_TYPE_RGB, 8, false, true, kSlate},
        PngCase{"palette1", PNG_COLOR_TYPE_PALETTE, 1},
        PngCase{"palette2", PNG_COLOR_TYPE_PALETTE, 2, false, true},
        PngCase{"palette4", PNG_COLOR_TYPE_PALETTE, 4, false, true, kSlate},
        PngCase{"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        PngCase{"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        PngCase{"greyalpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, kSlate},
        PngCase{"rgba8", PNG_COLOR_TYPE_RGBA, 8},
        PngCase{"rgba8slate", PNG_COLOR_TYPE_RGBA, 8, false, false, kSlate},
        PngCase{"rgba16", PNG_COLOR_TYPE_RGBA, 16},
        PngCase{"grey1interlaced", PNG_COLOR_TYPE_GRAY, 1, true},
        PngCase{"palette4interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, true},
        PngCase{"rgb16interlaced", PNG_COLOR_TYPE_RGB, 16, true},
        PngCase{"rgba8interlaced", PNG_COLOR_TYPE_RGBA, 8, true, false, kSlate}),
    [](const testing::TestParamInfo<PngCase>& p) { return std::string(p.param.name); });

// DecodePNG is called without a background, so the expectations depend on its default being white.
TEST(PngCodec, HalfTransparentRedOverWhiteByHand) {
  const PngCase c{"rgba", PNG_COLOR_TYPE_RGBA, 8};
  RawPicture raw;
  raw.width = 2, raw.height = 1;
  // Pixel 0 is red at alpha 128, and pixel 1 is blue at alpha 0.
  raw.rows = {{255, 0, 0, 128, 0, 0, 255, 0}};
  const std::unique_ptr<TBitmap> bitmap = DecodePNG(EncodePng(c, raw));
  // 255·128/255 + 255·127/255 = 255 for red; 0·128 + 255·127 = 32385 → 127 for green and blue.
  EXPECT_EQ(PixelAt(*bitmap, 0, 0), RGBColor(255, 127, 127));
  EXPECT_EQ(PixelAt(*bitmap, 1, 0), clWhite);  // fully transparent blue is the background
}

// A valid 13×7 RGB file to damage.
std::vector<uint8_t> GoodFile() {
  const PngCase c{"rgb8", PNG_COLOR_TYPE_RGB, 8};
  return EncodePng(c, MakeRaw(c));
}

// Rewrites the IHDR size of a file (the CRC is recomputed, so only the size is wrong).
std::vector<uint8_t> WithSize(std::vector<uint8_t> file, uint32_t width, uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    file[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    file[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  // zlib's crc32 starts from 0 for a fresh checksum.
  uLong crc = crc32(0, file.data() + 12, 17);
  for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return file;
}

TEST(PngCodec, DamagedOrOversizedFilesFailWithOneClearError) {
  const std::vector<uint8_t> good = GoodFile();
  std::vector<uint8_t> badCrc = good;
  badCrc[40] ^= 0x55;  // inside the IDAT data
  struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // Messages are matched as substrings, so "PNG" accepts any message containing it.
  const Bad cases[] = {
      {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, "PNG error"},
      {"signature only", {good.begin(), good.begin() + 8}, "PNG error"},
      {"truncated in the image data", {good.begin(), good.begin() + good.size() - 30}, "PNG error"},
      {"damaged image data", badCrc, "PNG error"},
      {"side beyond the limit", WithSize(good, 70000, 1), "PNG"},
      {"too many pixels", WithSize(good, 20000, 20000), "PNG image too large"},
      {"zero width", WithSize(good, 0, 7), "PNG error"},
  };
  // A decode that returns is a failure, and an exception of any type other than EInvalidGraphic
  // escapes the catch and fails the test.
  for (const Bad& bad : cases) {
    try {
      DecodePNG(bad.bytes);
      ADD_FAILURE() << bad.name << ": decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos)
          << bad.name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace zazav
