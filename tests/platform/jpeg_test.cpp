// The JPEG graphic: colour spaces, EXIF orientation, damaged data, assignment and registration.
#include "platform/jpeg.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "support/jpeg_samples.h"

namespace zazav {
namespace {

constexpr TColor kQuadrants[4] = {RGBColor(255, 0, 0), RGBColor(0, 255, 0), RGBColor(0, 0, 255),
                                  RGBColor(255, 255, 255)};

// The quadrant picture (top-left red, top-right green, bottom-left blue, bottom-right white) as
// samples for the given layout.
std::vector<uint8_t> QuadrantSamples(int width, int height, const char* layout) {
  std::vector<uint8_t> out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const TColor c = kQuadrants[(y >= height / 2) * 2 + (x >= width / 2)];
      const uint8_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      const std::string l = layout;
      if (l == "rgb") out.insert(out.end(), {r, g, b});
      if (l == "grey") out.push_back(static_cast<uint8_t>((r * 30 + g * 59 + b * 11) / 100));
      // Adobe's inverted CMYK stores 255 − ink; plain CMYK stores the ink.
      if (l == "cmyk-inverted") out.insert(out.end(), {r, g, b, 255});
      if (l == "cmyk") {
        out.insert(out.end(), {uint8_t(255 - r), uint8_t(255 - g), uint8_t(255 - b), 0});
      }
    }
  }
  return out;
}

bool Near(TColor a, TColor b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) >
        tolerance) {
      return false;
    }
  }
  return true;
}

// Colours at the centres of the four quadrants: top-left, top-right, bottom-left, bottom-right.
std::vector<TColor> QuadrantColours(const TBitmap& b) {
  const int w = b.Width(), h = b.Height();
  return {b.PixelColor(w / 4, h / 4), b.PixelColor(3 * w / 4, h / 4),
          b.PixelColor(w / 4, 3 * h / 4), b.PixelColor(3 * w / 4, 3 * h / 4)};
}

void ExpectQuadrants(const TJPEGImage& jpeg, const std::vector<TColor>& want) {
  ASSERT_NE(jpeg.Bitmap(), nullptr);
  EXPECT_EQ(jpeg.Bitmap()->PixelFormat(), TPixelFormat::pf24bit);
  const auto got = QuadrantColours(*jpeg.Bitmap());
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(Near(got[i], want[i], 12))
        << "quadrant " << i << ": got " << std::hex << got[i] << " want " << want[i];
  }
}

TEST(Jpeg, EveryColourSpaceGivesTheRightPicture) {
  struct Case {
    const char* name;
    J_COLOR_SPACE input;
    int components;
    J_COLOR_SPACE stored;
    bool adobeMarker;
    bool progressive;
    const char* layout;
  } cases[] = {
      {"YCbCr", JCS_RGB, 3, JCS_UNKNOWN, true, false, "rgb"},
      {"YCbCr progressive", JCS_RGB, 3, JCS_UNKNOWN, true, true, "rgb"},
      {"RGB stored as RGB", JCS_RGB, 3, JCS_RGB, true, false, "rgb"},
      {"Adobe inverted CMYK", JCS_CMYK, 4, JCS_CMYK, true, false, "cmyk-inverted"},
      {"Adobe YCCK", JCS_CMYK, 4, JCS_YCCK, true, false, "cmyk-inverted"},
      {"plain CMYK without Adobe marker", JCS_CMYK, 4, JCS_CMYK, false, false, "cmyk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EncodeSpec s;
    s.input = c.input;
    s.components = c.components;
    s.stored = c.stored;
    s.adobeMarker = c.adobeMarker;
    s.progressive = c.progressive;
    TJPEGImage jpeg;
    ASSERT_NO_THROW(jpeg.LoadFromBytes(EncodeJpeg(s, QuadrantSamples(64, 32, c.layout))));
    EXPECT_EQ(jpeg.Width(), 64);
    EXPECT_EQ(jpeg.Height(), 32);
    EXPECT_EQ(jpeg.Warning(), "");
    ExpectQuadrants(jpeg, {kQuadrants, kQuadrants + 4});
  }
  // Grey: each quadrant's luminance on all three channels.
  EncodeSpec grey;
  grey.input = JCS_GRAYSCALE;
  grey.components = 1;
  const auto samples = QuadrantSamples(64, 32, "grey");
  TJPEGImage jpeg;
  jpeg.LoadFromBytes(EncodeJpeg(grey, samples));
  const uint8_t levels[4] = {samples[8 * 64 + 16], samples[8 * 64 + 48], samples[24 * 64 + 16],
                             samples[24 * 64 + 48]};
  ExpectQuadrants(
      jpeg, {RGBColor(levels[0], levels[0], levels[0]), RGBColor(levels[1], levels[1], levels[1]),
             RGBColor(levels[2], levels[2], levels[2]), RGBColor(levels[3], levels[3], levels[3])});
}

// An EXIF APP1 payload with an orientation entry (after another entry) in either byte order.
std::vector<uint8_t> ExifWithOrientation(int orientation, bool bigEndian) {
  std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
  auto u16 = [&](unsigned v) {
    if (bigEndian)
      b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
    else
      b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
  };
  auto u32 = [&](unsigned v) {
    if (bigEndian)
      u16(v >> 16), u16(v & 0xFFFF);
    else
      u16(v & 0xFFFF), u16(v >> 16);
  };
  b.insert(b.end(), bigEndian ? std::initializer_list<uint8_t>{'M', 'M'}
                              : std::initializer_list<uint8_t>{'I', 'I'});
  u16(42);
  u32(8);
  u16(2);                                    // two entries
  u16(0x010F), u16(2), u32(4), u32(0x0041);  // Make, ASCII "A"
  u16(0x0112), u16(3), u32(1), u16(static_cast<unsigned>(orientation)), u16(0);
  u32(0);  // no next IFD
  return b;
}

TEST(Jpeg, ExifOrientationTurnsThePictureUpright) {
  const TColor R = kQuadrants[0], G = kQuadrants[1], B = kQuadrants[2], W = kQuadrants[3];
  // Quadrants of the upright picture: top-left, top-right, bottom-left, bottom-right.
  const std::vector<TColor> want[9] = {
      {R, G, B, W},  // 0: out of range, ignored
      {R, G, B, W},  // 1
      {G, R, W, B},  // 2: mirrored
      {W, B, G, R},  // 3: rotated 180
      {B, W, R, G},  // 4: flipped
      {R, B, G, W},  // 5: transposed
      {B, R, W, G},  // 6: rotate 90 clockwise to view
      {W, G, B, R},  // 7: transverse
      {G, W, R, B},  // 8: rotate 90 anticlockwise to view
  };
  for (int o = 0; o <= 9; ++o) {
    SCOPED_TRACE(o);
    EncodeSpec s;
    s.app1 = ExifWithOrientation(o, o % 2 == 0);
    TJPEGImage jpeg;
    ASSERT_NO_THROW(jpeg.LoadFromBytes(EncodeJpeg(s, QuadrantSamples(64, 32, "rgb"))));
    const bool valid = o >= 1 && o <= 8;
    EXPECT_EQ(jpeg.Orientation(), valid ? o : 1);
    EXPECT_EQ(jpeg.Width(), valid && o >= 5 ? 32 : 64);
    EXPECT_EQ(jpeg.Height(), valid && o >= 5 ? 64 : 32);
    ExpectQuadrants(jpeg, want[valid ? o : 0]);
  }
  // A malformed EXIF block (offset past its end) is ignored.
  EncodeSpec s;
  s.app1 = ExifWithOrientation(6, false);
  s.app1[10] = 0xF0;
  TJPEGImage jpeg;
  ASSERT_NO_THROW(jpeg.LoadFromBytes(EncodeJpeg(s, QuadrantSamples(64, 32, "rgb"))));
  EXPECT_EQ(jpeg.Orientation(), 1);
}

// Pixel buffers are not cleared before decoding, so every byte the decode does not write, the
// padding at the end of each row, must be zeroed by it. The heap is dirtied first so that fresh
// memory is unlikely to be zero by chance.
TEST(Jpeg, RowPaddingIsZeroWhateverTheHeapHeld) {
  struct Case {
    const char* layout;
    J_COLOR_SPACE input;
    int components;
    int width;  // 3 × width is not a multiple of 4
  };
  const Case cases[] = {
      {"rgb", JCS_RGB, 3, 5}, {"grey", JCS_GRAYSCALE, 1, 7}, {"cmyk", JCS_CMYK, 4, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    EncodeSpec s;
    s.width = c.width;
    s.height = 40;
    s.input = c.input;
    s.components = c.components;
    const std::vector<uint8_t> bytes = EncodeJpeg(s, QuadrantSamples(s.width, s.height, c.layout));
    const size_t rowBytes =
        static_cast<size_t>(TBitmap::RowBytesFor(s.width, TPixelFormat::pf24bit));
    {
      std::vector<uint8_t> dirt(rowBytes * static_cast<size_t>(s.height) * 4, 0xA5);
      volatile uint8_t sink = dirt[dirt.size() / 2];
      (void)sink;
    }
    const std::unique_ptr<TBitmap> decoded = DecodeJPEG(bytes);
    for (int y = 0; y < s.height; ++y) {
      const uint8_t* row = decoded->ScanLine(y);
      for (size_t i = 3 * static_cast<size_t>(s.width); i < rowBytes; ++i) {
        ASSERT_EQ(row[i], 0) << "row " << y << " byte " << i;
      }
    }
  }
}

std::vector<uint8_t> Stripes(int width, int height) {
  std::vector<uint8_t> out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      out.insert(out.end(), {uint8_t(x * 4), uint8_t(y * 2), uint8_t((x / 8) % 2 ? 200 : 40)});
    }
  }
  return out;
}

// Offset of the first byte after the SOS segment (the start of the entropy-coded data).
size_t ScanDataStart(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 2; i + 3 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
  }
  return 0;
}

TEST(Jpeg, DamagedDataFailsCleanlyOrKeepsWhatWasDecoded) {
  EncodeSpec s;
  s.width = 64;
  s.height = 128;
  const std::vector<uint8_t> full = EncodeJpeg(s, Stripes(64, 128));
  TJPEGImage whole;
  whole.LoadFromBytes(full);

  // Cut part-way: a picture whose top rows equal the complete decode, with a warning.
  TJPEGImage cut;
  ASSERT_NO_THROW(cut.LoadFromBytes({full.data(), full.size() * 6 / 10}));
  EXPECT_EQ(cut.Warning(), "Premature end of JPEG file");
  ASSERT_EQ(cut.Height(), 128);
  for (int y = 0; y < 32; ++y) {
    ASSERT_EQ(std::memcmp(cut.Bitmap()->ScanLine(y), whole.Bitmap()->ScanLine(y), 64 * 3), 0);
  }
  // Decoded from a file straight into a bitmap: the same picture and warning.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("zazav-jpeg-cut-" + std::to_string(::getpid()) + ".jpg"))
                               .string();
  TMemoryStream(std::vector<uint8_t>(full.begin(), full.begin() + full.size() * 6 / 10))
      .SaveToFile(path);
  std::string warning;
  const std::unique_ptr<TBitmap> decoded = LoadJPEGFile(path, &warning);
  std::filesystem::remove(path);
  EXPECT_EQ(warning, "Premature end of JPEG file");
  EXPECT_EQ(decoded->PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(decoded->PixelBytes(), cut.Bitmap()->PixelBytes());
  EXPECT_THROW(LoadJPEGFile(path), EFOpenError);

  // Each of these fails with EInvalidGraphic and leaves the previous picture in place.
  std::vector<uint8_t> huge = full;
  for (size_t i = 2; i + 8 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // SOF0: height and width, big-endian
      huge[i + 5] = 0xEA, huge[i + 6] = 0x60, huge[i + 7] = 0xEA, huge[i + 8] = 0x60;
      break;
    }
  }
  const std::vector<uint8_t> notJpeg = {'B', 'M', 0, 0, 0, 0, 0, 0};
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  } bad[] = {
      {"60000 x 60000", huge, "JPEG image too large: Bitmap too large (60000 x 60000 pixels)"},
      {"not a JPEG", notJpeg, "JPEG error: Not a JPEG file: starts with 0x42 0x4d"},
      {"ends before the image", {full.begin(), full.begin() + 100}, nullptr},
      {"ends right after the scan header",
       {full.begin(), full.begin() + static_cast<ptrdiff_t>(ScanDataStart(full) + 4)},
       "JPEG error: Premature end of JPEG file"},
  };
  TJPEGImage jpeg;
  jpeg.LoadFromBytes(full);
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    try {
      jpeg.LoadFromBytes(c.bytes);
      ADD_FAILURE() << "decoded";
    } catch (const EInvalidGraphic& e) {
      if (c.message) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
    }
    EXPECT_EQ(jpeg.Height(), 128);
    EXPECT_EQ(jpeg.Warning(), "");
  }
  TMemoryStream empty;
  EXPECT_THROW(jpeg.LoadFromStream(empty), EInvalidGraphic);
}

// A picture decoded while it is drawn gives the bytes of the picture decoded whole and then drawn,
// for every kind of data (the rotated and CMYK ones take the whole decode) and every way of
// drawing: shrinking, enlarging, at its size, reaching outside the canvas, combining modes; data
// that ends early draws what the whole decode draws.
// Data cut short tells how many of its rows were read: the rows it had whole, equal to those of
// the complete decode, for baseline (4:2:0, iMCU rows of 16) and grey (iMCU rows of 8) data.
TEST(Jpeg, CutDataTellsTheRowsRead) {
  EncodeSpec colour;
  colour.width = 64;
  colour.height = 128;
  EncodeSpec grey = colour;
  grey.input = JCS_GRAYSCALE;
  grey.components = 1;
  std::vector<uint8_t> greySamples(64 * 128);
  for (size_t i = 0; i < greySamples.size(); ++i) greySamples[i] = static_cast<uint8_t>(i * 7);
  const struct {
    const char* name;
    std::vector<uint8_t> full;
    int iMCU;
  } kinds[] = {{"colour", EncodeJpeg(colour, Stripes(64, 128)), 16},
               {"grey", EncodeJpeg(grey, greySamples), 8}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    int rows = -1;
    const std::unique_ptr<TBitmap> whole = DecodeJPEG(k.full, nullptr, nullptr, &rows);
    EXPECT_EQ(rows, 128);
    EXPECT_TRUE(JPEGDataEnds(k.full));
    std::vector<uint8_t> padded = k.full;
    padded.insert(padded.end(), 3, 0);
    EXPECT_TRUE(JPEGDataEnds(padded));
    int before = 0;
    for (int tenths : {3, 6, 9}) {
      SCOPED_TRACE(tenths);
      const size_t scan = ScanDataStart(k.full);
      const std::span<const uint8_t> cut(k.full.data(),
                                         scan + (k.full.size() - scan) * tenths / 10);
      EXPECT_FALSE(JPEGDataEnds(cut));
      std::string warning;
      const std::unique_ptr<TBitmap> part = DecodeJPEG(cut, &warning, nullptr, &rows);
      EXPECT_EQ(warning, "Premature end of JPEG file");
      EXPECT_GT(rows, before);
      EXPECT_LT(rows, 128);
      EXPECT_EQ(rows % k.iMCU, 0);
      before = rows;
      // Up to the last iMCU row read, whose bottom rows are smoothed with the missing one.
      for (int y = 0; y + k.iMCU < rows; ++y) {
        ASSERT_EQ(std::memcmp(part->ScanLine(y), whole->ScanLine(y), 64 * 3), 0) << y;
      }
    }
  }
}

TEST(Jpeg, DrawnWhileDecodingEqualsDecodedWhole) {
  struct Kind {
    const char* name;
    EncodeSpec spec;
    const char* layout;
    double keep;  // fraction of the entropy-coded data kept
  };
  auto spec = [](int width, int height, J_COLOR_SPACE input, int components, bool progressive,
                 int orientation) {
    EncodeSpec s;
    s.width = width, s.height = height, s.input = input, s.components = components;
    s.progressive = progressive;
    if (orientation != 1) s.app1 = ExifWithOrientation(orientation, false);
    return s;
  };
  const Kind kinds[] = {
      {"colour, odd size", spec(61, 37, JCS_RGB, 3, false, 1), "rgb", 1.0},
      {"tall", spec(23, 150, JCS_RGB, 3, false, 1), "rgb", 1.0},
      {"grey", spec(40, 33, JCS_GRAYSCALE, 1, false, 1), "grey", 1.0},
      {"progressive", spec(50, 41, JCS_RGB, 3, true, 1), "rgb", 1.0},
      {"CMYK", spec(30, 20, JCS_CMYK, 4, false, 1), "cmyk", 1.0},
      {"rotated", spec(64, 32, JCS_RGB, 3, false, 6), "rgb", 1.0},
      {"ends early", spec(64, 128, JCS_RGB, 3, false, 1), "rgb", 0.6},
  };
  const struct {
    int canvasWidth, canvasHeight;
    TRect rect;
    TCopyMode mode;
  } draws[] = {
      {13, 9, Rect(0, 0, 13, 9), TCopyMode::cmSrcCopy},
      {130, 130, Rect(0, 0, 130, 130), TCopyMode::cmSrcCopy},
      {64, 150, Rect(0, 0, 64, 150), TCopyMode::cmSrcCopy},
      {40, 40, Rect(-10, 12, 45, 70), TCopyMode::cmSrcCopy},
      {40, 40, Rect(3, -30, 30, 20), TCopyMode::cmSrcInvert},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    std::vector<uint8_t> bytes =
        EncodeJpeg(k.spec, QuadrantSamples(k.spec.width, k.spec.height, k.layout));
    const size_t scan = ScanDataStart(bytes);
    bytes.resize(scan + static_cast<size_t>(static_cast<double>(bytes.size() - scan) * k.keep));
    TJPEGImage whole;
    whole.LoadFromBytes(bytes);
    TStreamedJPEG streamed;
    streamed.LoadFromBytes(bytes);
    ASSERT_EQ(streamed.Width(), whole.Width());
    ASSERT_EQ(streamed.Height(), whole.Height());
    for (const auto& d : draws) {
      SCOPED_TRACE(&d - draws);
      TBitmap expected(d.canvasWidth, d.canvasHeight, TPixelFormat::pf24bit);
      expected.Canvas().BrushColor = RGBColor(1, 2, 3);
      expected.Canvas().FillRect(expected.Canvas().ClipRect());
      TBitmap drawn;
      drawn.Assign(&expected);
      expected.Canvas().CopyMode = drawn.Canvas().CopyMode = d.mode;
      expected.Canvas().StretchDraw(d.rect, whole);
      drawn.Canvas().StretchDraw(d.rect, streamed);
      ASSERT_EQ(drawn.PixelBytes(), expected.PixelBytes());
    }
  }
}

// A picture decoded while it is drawn fails where the whole decode fails: on a bad header when it
// is loaded (leaving what it held), on data that ends before any row when it is drawn.
TEST(Jpeg, DrawnWhileDecodingFailsAsTheWholeDecode) {
  EncodeSpec s;
  const std::vector<uint8_t> full = EncodeJpeg(s, QuadrantSamples(64, 32, "rgb"));
  TStreamedJPEG jpeg;
  jpeg.LoadFromBytes(full);
  const std::vector<uint8_t> notJpeg = {'B', 'M', 0, 0, 0, 0, 0, 0};
  try {
    jpeg.LoadFromBytes(notJpeg);
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "JPEG error: Not a JPEG file: starts with 0x42 0x4d");
  }
  EXPECT_EQ(jpeg.Width(), 64);
  EXPECT_THROW(jpeg.SetWidth(3), EInvalidGraphicOperation);
  TMemoryStream out;
  jpeg.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), full);

  TStreamedJPEG cut;
  cut.LoadFromBytes({full.begin(), full.begin() + static_cast<ptrdiff_t>(ScanDataStart(full) + 4)});
  TBitmap canvas(20, 20, TPixelFormat::pf24bit);
  try {
    canvas.Canvas().StretchDraw(canvas.Canvas().ClipRect(), cut);
    ADD_FAILURE() << "drawn";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "JPEG error: Premature end of JPEG file");
  }
  // Nothing was drawn before the failure.
  for (int y = 0; y < 20; ++y) ASSERT_EQ(canvas.PixelColor(5, y), clBlack);
}

TEST(Jpeg, AssignDrawSaveAndRegistration) {
  EncodeSpec s;
  const std::vector<uint8_t> bytes = EncodeJpeg(s, QuadrantSamples(64, 32, "rgb"));
  TMemoryStream in(bytes);
  TJPEGImage jpeg;
  jpeg.LoadFromStream(in);

  TBitmap bitmap(5, 5, TPixelFormat::pf8bit);
  bitmap.Assign(&jpeg);
  ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
  ASSERT_EQ(bitmap.Width(), 64);
  for (int y = 0; y < 32; ++y) {
    ASSERT_EQ(std::memcmp(bitmap.ScanLine(y), jpeg.Bitmap()->ScanLine(y), 64 * 3), 0);
  }
  TJPEGImage copy;
  copy.Assign(&jpeg);
  EXPECT_EQ(copy.Width(), 64);
  TBitmap other;
  EXPECT_THROW(jpeg.Assign(&other), EConvertError);
  EXPECT_THROW(jpeg.SetWidth(3), EInvalidGraphicOperation);

  TBitmap canvas(32, 16, TPixelFormat::pf24bit);
  canvas.Canvas().StretchDraw(canvas.Canvas().ClipRect(), jpeg);
  EXPECT_TRUE(Near(canvas.PixelColor(4, 4), kQuadrants[0], 12));
  EXPECT_TRUE(Near(canvas.PixelColor(28, 12), kQuadrants[3], 12));

  TMemoryStream out;
  jpeg.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), bytes);

  RegisterJPEGFormat();
  RegisterJPEGFormat();
  EXPECT_EQ(TPicture::GraphicFilter(typeid(TJPEGImage)),
            "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg");
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("zazav_jpeg_test_" + std::to_string(getpid()) + ".JPEG"))
                               .string();
  TMemoryStream(bytes).SaveToFile(path);
  TPicture picture;
  picture.LoadFromFile(path);
  std::filesystem::remove(path);
  ASSERT_NE(dynamic_cast<TJPEGImage*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Graphic()->Width(), 64);
}

}  // namespace
}  // namespace zazav
