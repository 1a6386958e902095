// BMP reading: the public BMP suite (good, questionable and bad files) and hand-made edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/bmp_codec.h"
#include "platform/byte_reader.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace zazav {
namespace {

// Root of the suite files. Test names are appended to it as "g/...", "b/..." or "q/...".
const std::string kBmpDir = std::string(ZAZAV_TEST_DATA_DIR) + "/bmpsuite/";

// Reads and decodes one suite file. Decode errors propagate as exceptions, which callers either
// wrap in ASSERT_NO_THROW or catch.
std::unique_ptr<TBitmap> LoadCorpus(const std::string& name) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromBytes(ReadWholeFile(kBmpDir + name));
  return bitmap;
}

// Lists the .bmp files of one subfolder as "dir/name". The list is sorted because
// directory_iterator yields no defined order.
std::vector<std::string> CorpusFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(kBmpDir + dir)) {
    if (e.path().extension() == ".bmp") names.push_back(dir + "/" + e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The reference colour quantised to a 5- or 6-bit channel (as the suite's 16-bit files hold it)
// and expanded again by bit replication.
uint8_t Requantise(uint8_t v, int bits) {
  // most is the top level of the channel: 31 for 5 bits and 63 for 6.
  const unsigned most = (1u << bits) - 1;
  // Rounds to the nearest level. For example, 200 at 5 bits gives (6200 + 127) / 255 = 24.
  const unsigned q = (v * most + 127) / 255;
  // The top bits are copied into the freed low bits. So 24 becomes 192 | 6 = 198, and 31 becomes
  // 248 | 7 = 255, which keeps full scale at 255.
  return static_cast<uint8_t>((q << (8 - bits)) | (q >> (2 * bits - 8)));
}

enum class Compare {
  kNone,     // decodes with the expected size and format
  kColours,  // same 24-bit colour in every pixel as the reference file
  kAs555,    // the reference requantised to 5-5-5
  kAs565,    // the reference requantised to 5-6-5
  kIndices,  // same palette indices as the reference file
};

// One expected decode: the file, its size and pixel format, and how to compare it with reference.
// reference is nullptr when compare is kNone.
struct GoodCase {
  const char* file;
  int width, height;
  TPixelFormat format;
  Compare compare;
  const char* reference;
};

TEST(BmpCorpus, EveryGoodFileDecodesToTheExpectedPicture) {
  using enum TPixelFormat;
  const GoodCase cases[] = {
      {"g/rgb24.bmp", 127, 64, pf24bit, Compare::kNone, nullptr},
      {"g/rgb24pal.bmp", 127, 64, pf24bit, Compare::kColours, "g/rgb24.bmp"},
      {"g/rgb32.bmp", 127, 64, pf32bit, Compare::kColours, "g/rgb24.bmp"},
      {"g/rgb32bf.bmp", 127, 64, pf32bit, Compare::kColours, "g/rgb24.bmp"},
      {"g/rgb32bfdef.bmp", 127, 64, pf32bit, Compare::kColours, "g/rgb24.bmp"},
      {"g/rgb16.bmp", 127, 64, pf15bit, Compare::kAs555, "g/rgb24.bmp"},
      {"g/rgb16bfdef.bmp", 127, 64, pf15bit, Compare::kAs555, "g/rgb24.bmp"},
      {"g/rgb16-565.bmp", 127, 64, pf16bit, Compare::kAs565, "g/rgb24.bmp"},
      {"g/rgb16-565pal.bmp", 127, 64, pf16bit, Compare::kAs565, "g/rgb24.bmp"},
      {"g/pal8.bmp", 127, 64, pf8bit, Compare::kNone, nullptr},
      {"g/pal8-0.bmp", 127, 64, pf8bit, Compare::kColours, "g/pal8.bmp"},
      {"g/pal8os2.bmp", 127, 64, pf8bit, Compare::kColours, "g/pal8.bmp"},
      {"g/pal8rle.bmp", 127, 64, pf8bit, Compare::kColours, "g/pal8.bmp"},
      {"g/pal8topdown.bmp", 127, 64, pf8bit, Compare::kColours, "g/pal8.bmp"},
      {"g/pal8v4.bmp", 127, 64, pf8bit, Compare::kColours, "g/pal8.bmp"},
      {"g/pal8v5.bmp", 127, 64, pf8bit, Compare::kColours, "g/pal8.bmp"},
      {"g/pal8gs.bmp", 127, 64, pf8bit, Compare::kNone, nullptr},
      {"g/pal8nonsquare.bmp", 127, 32, pf8bit, Compare::kNone, nullptr},
      {"g/pal8w124.bmp", 124, 61, pf8bit, Compare::kNone, nullptr},
      {"g/pal8w125.bmp", 125, 62, pf8bit, Compare::kNone, nullptr},
      {"g/pal8w126.bmp", 126, 63, pf8bit, Compare::kNone, nullptr},
      {"g/pal4.bmp", 127, 64, pf4bit, Compare::kNone, nullptr},
      {"g/pal4rle.bmp", 127, 64, pf4bit, Compare::kColours, "g/pal4.bmp"},
      {"g/pal4gs.bmp", 127, 64, pf4bit, Compare::kNone, nullptr},
      {"g/pal1.bmp", 127, 64, pf1bit, Compare::kNone, nullptr},
      {"g/pal1wb.bmp", 127, 64, pf1bit, Compare::kColours, "g/pal1.bmp"},
      {"g/pal1bg.bmp", 127, 64, pf1bit, Compare::kIndices, "g/pal1.bmp"},
      // Unusual files that show one of the pictures above.
      {"q/rgb24rle24.bmp", 127, 64, pf24bit, Compare::kColours, "g/pal8.bmp"},
      {"q/pal8os2v2.bmp", 127, 64, pf8bit, Compare::kColours, "g/pal8.bmp"},
      {"q/pal8os2v2-16.bmp", 127, 64, pf8bit, Compare::kColours, "g/pal8.bmp"},
      {"q/pal8offs.bmp", 127, 64, pf8bit, Compare::kColours, "g/pal8.bmp"},
      {"q/pal8oversizepal.bmp", 127, 64, pf8bit, Compare::kColours, "g/pal8.bmp"},
      {"q/rgb32-xbgr.bmp", 127, 64, pf32bit, Compare::kColours, "g/rgb24.bmp"},
      {"q/rgb32h52.bmp", 127, 64, pf32bit, Compare::kColours, "g/rgb24.bmp"},
  };
  // Every file in g/ must have an entry, so a new good file fails the test until it gets an
  // expectation. The q/ entries are listed but not required.
  const auto goodFiles = CorpusFiles("g");
  for (const std::string& name : goodFiles) {
    EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases),
                            [&](const GoodCase& c) { return name == c.file; }))
        << name << " has no expectation";
  }
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<TBitmap> b;
    // A failed ASSERT returns from the whole test, so the cases after the first file that fails to
    // decode or has the wrong size are skipped.
    ASSERT_NO_THROW(b = LoadCorpus(c.file));
    ASSERT_EQ(b->Width(), c.width);
    ASSERT_EQ(b->Height(), c.height);
    EXPECT_EQ(b->PixelFormat(), c.format);
    if (c.compare == Compare::kNone) continue;
    const auto ref = LoadCorpus(c.reference);
    ASSERT_EQ(ref->Width(), c.width);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      // Indices are compared as raw scan-line bytes, so both bitmaps must share a format. For this
      // mode wrong counts differing rows, not pixels.
      if (c.compare == Compare::kIndices) {
        ASSERT_EQ(b->PixelFormat(), ref->PixelFormat());
        wrong +=
            std::memcmp(b->ScanLine(y), ref->ScanLine(y), static_cast<size_t>(b->RowBytes())) != 0;
        continue;
      }
      for (int x = 0; x < c.width; ++x) {
        TColor want = ref->PixelColor(x, y);
        // For the 16-bit files the 24-bit reference is brought down to what they can hold. Red and
        // blue always get 5 bits, and green gets 5 or 6.
        if (c.compare != Compare::kColours) {
          want = RGBColor(Requantise(GetRValue(want), 5),
                          Requantise(GetGValue(want), c.compare == Compare::kAs565 ? 6 : 5),
                          Requantise(GetBValue(want), 5));
        }
        wrong += b->PixelColor(x, y) != want;
      }
    }
    // All mismatches of a file are summed first, so one report covers the whole picture.
    EXPECT_EQ(wrong, 0);
  }
}

TEST(BmpCorpus, EveryBadFileIsRejectedWithItsReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"b/badbitcount.bmp", "Unsupported BMP bit count (30000)"},
      {"b/badbitssize.bmp", "BMP image size exceeds the file"},
      {"b/baddens1.bmp", "Invalid BMP resolution"},
      {"b/baddens2.bmp", "Invalid BMP resolution"},
      {"b/badfilesize.bmp", "Invalid BMP file size"},
      {"b/badheadersize.bmp", "Unsupported BMP header size"},
      {"b/badpalettesize.bmp", "Invalid BMP colour table size"},
      {"b/badplanes.bmp", "Invalid BMP plane count"},
      {"b/badrle.bmp", "BMP RLE data runs outside the image"},
      {"b/badrle4.bmp", "BMP RLE data runs outside the image"},
      {"b/badrle4bis.bmp", "BMP RLE data runs outside the image"},
      {"b/badrle4ter.bmp", "BMP RLE data runs outside the image"},
      {"b/badrlebis.bmp", "BMP RLE data runs outside the image"},
      {"b/badrleter.bmp", "BMP RLE data runs outside the image"},
      {"b/badwidth.bmp", "Invalid BMP size"},
      {"b/pal8badindex.bmp", "BMP pixel index outside the colour table"},
      {"b/reallybig.bmp", "Invalid BMP file size"},
      {"b/rgb16-880.bmp", "Invalid BMP bit field masks"},
      {"b/rletopdown.bmp", "Compressed BMP cannot be top-down"},
      {"b/shortfile.bmp", "BMP file is truncated"},
  };
  const auto badFiles = CorpusFiles("b");
  // Requiring equal counts makes any added bad file fail the test until it gets an expected
  // message here.
  EXPECT_EQ(badFiles.size(), std::size(cases));
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    TBitmap b;
    try {
      b.LoadFromBytes(ReadWholeFile(kBmpDir + file));
      ADD_FAILURE() << "decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_TRUE(b.Empty());  // a failed load leaves the bitmap as it was
  }
}

TEST(BmpCorpus, QuestionableFilesDecodeOrFailCleanly) {
  // Rejected for good reason: Huffman, embedded JPEG/PNG and 64-bit pixels are not supported.
  const std::string rejected[] = {"q/pal1huffmsb.bmp", "q/rgb24jpeg.bmp", "q/rgb24png.bmp",
                                  "q/rgba64.bmp"};
  // Each questionable file must either decode to the suite's 127 x 64 size or be on the rejected
  // list and throw EInvalidGraphic. Any other outcome fails the test.
  for (const std::string& name : CorpusFiles("q")) {
    SCOPED_TRACE(name);
    const bool expectReject =
        std::find(std::begin(rejected), std::end(rejected), name) != std::end(rejected);
    TBitmap b;
    try {
      b.LoadFromBytes(ReadWholeFile(kBmpDir + name));
      EXPECT_FALSE(expectReject);
      EXPECT_EQ(b.Width(), 127);
      EXPECT_EQ(b.Height(), 64);
    } catch (const EInvalidGraphic& e) {
      EXPECT_TRUE(expectReject) << e.what();
    }
  }
}

TEST(BmpCorpus, CutRleKeepsWhatWasDecoded) {
  // The data stops part-way: the rows reached match the complete file, the rest are index 0.
  const auto cut = LoadCorpus("q/pal8rlecut.bmp");
  const auto full = LoadCorpus("q/pal8rletrns.bmp");
  // same counts rows identical to the complete file. zero counts all-zero rows that differ from
  // it, which are the rows the cut data did not reach.
  int same = 0, zero = 0;
  for (int y = 0; y < 64; ++y) {
    // At one byte per index, 127 bytes cover the whole visible row.
    const bool rowSame = std::memcmp(cut->ScanLine(y), full->ScanLine(y), 127) == 0;
    const bool rowZero =
        std::all_of(cut->ScanLine(y), cut->ScanLine(y) + 127, [](uint8_t v) { return v == 0; });
    same += rowSame;
    zero += rowZero && !rowSame;
  }
  // The thresholds are loose on purpose: they require only that a good share of rows was decoded
  // and that at least one row stayed blank.
  EXPECT_GT(same, 10);
  EXPECT_GT(zero, 0);
}

// A BMP file built by hand: info header (or OS/2 core header), colour table, masks, data.
struct BmpSpec {
  // 40 is the Windows info header, 12 the OS/2 core header, and 108 a V4 header that holds the
  // masks inside itself.
  uint32_t headerSize = 40;
  int32_t width = 4;
  int32_t height = 2;
  uint16_t bits = 8;
  // As used below: 0 is uncompressed, 1 is RLE8, 2 is RLE4 and 3 is bit fields.
  uint32_t compression = 0;
  // Written only for headers other than the core one.
  uint32_t colorsUsed = 0;
  std::vector<uint32_t> masks;    // written after a 40-byte header or inside a V4 header
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  // Copied as given. Callers supply rows already padded to 4 bytes with the bottom row first, or
  // raw RLE codes.
  std::vector<uint8_t> data;
};

// Lays out the file header, the info header, any masks and the colour table in a zero-filled
// buffer, then appends data. The image-size and resolution fields stay zero. With the defaults and
// a 16-entry table, the data starts at 14 + 40 + 64 = 118.
std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
  const bool core = s.headerSize == 12;
  // Core headers use 3-byte colour entries. The other headers use 4-byte entries whose fourth byte
  // is left zero by the fill.
  const size_t entry = core ? 3 : 4;
  // Only a 40-byte header needs room for masks after it. A 108-byte header already has mask fields
  // at that same offset.
  const size_t extraMasks = s.headerSize == 40 ? s.masks.size() * 4 : 0;
  const size_t offset = 14 + s.headerSize + extraMasks + s.palette.size() * entry;
  std::vector<uint8_t> f(offset, 0);
  f[0] = 'B', f[1] = 'M';
  // Offset 2 holds the total file size and offset 10 the start of the pixel data, both matching
  // the layout exactly.
  PutU32(&f[2], static_cast<uint32_t>(offset + s.data.size()));
  PutU32(&f[10], static_cast<uint32_t>(offset));
  PutU32(&f[14], s.headerSize);
  if (core) {
    // The core header stores width and height in 16 bits, so only small sizes fit.
    PutU16(&f[18], static_cast<uint16_t>(s.width));
    PutU16(&f[20], static_cast<uint16_t>(s.height));
    PutU16(&f[22], 1);
    PutU16(&f[24], s.bits);
  } else {
    PutU32(&f[18], static_cast<uint32_t>(s.width));
    PutU32(&f[22], static_cast<uint32_t>(s.height));
    PutU16(&f[26], 1);
    PutU16(&f[28], s.bits);
    PutU32(&f[30], s.compression);
    // Offset 46 is 14 + 32, the colours-used field of the info header.
    PutU32(&f[46], s.colorsUsed);
    for (size_t i = 0; i < s.masks.size(); ++i) {
      PutU32(&f[54 + 4 * i], s.masks[i]);  // after a 40-byte header or inside a longer one
    }
  }
  uint8_t* p = &f[14 + s.headerSize + extraMasks];
  for (uint32_t c : s.palette) {
    // 0x00RRGGBB is stored low byte first, which puts blue, green and red on disk in that order.
    p[0] = static_cast<uint8_t>(c), p[1] = static_cast<uint8_t>(c >> 8);
    p[2] = static_cast<uint8_t>(c >> 16);
    p += entry;
  }
  f.insert(f.end(), s.data.begin(), s.data.end());
  return f;
}

// Reads palette indices back, top row first. pf8bit uses one byte per pixel. Other formats use two
// pixels per byte, with the even column in the high nibble.
std::vector<uint8_t> Indices(const TBitmap& b) {
  std::vector<uint8_t> out;
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* line = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) {
      out.push_back(b.PixelFormat() == TPixelFormat::pf8bit ? line[x]
                    : (x & 1)                               ? line[x >> 1] & 15
                                                            : line[x >> 1] >> 4);
    }
  }
  return out;
}

TEST(BmpRle, EscapesAndRunsPlacePixelsBottomUp) {
  // Sixteen entries keep every index the cases use inside the table, for both RLE8 and RLE4.
  const std::vector<uint32_t> pal(16, 0x808080);
  struct Case {
    const char* name;
    uint32_t compression;
    std::vector<uint8_t> data;
    std::vector<uint8_t> want;  // 4 x 2 picture, top row first
  } cases[] = {
      {"rle8 runs and end of line", 1, {2, 5, 2, 6, 0, 0, 4, 7, 0, 1}, {7, 7, 7, 7, 5, 5, 6, 6}},
      {"rle8 absolute, odd length padded",
       1,
       {0, 3, 1, 2, 3, 0, 1, 9, 0, 1},
       {0, 0, 0, 0, 1, 2, 3, 9}},
      {"rle8 delta skips, unreached stay 0", 1, {0, 2, 1, 1, 2, 4, 0, 1}, {0, 4, 4, 0, 0, 0, 0, 0}},
      // From column 1 of the bottom row, dx 2 and dy 1 lead to column 3 of the top row.
      {"rle8 delta in mid-row, dx other than dy",
       1,
       {1, 3, 0, 2, 2, 1, 1, 4, 0, 1},
       {0, 0, 0, 4, 3, 0, 0, 0}},
      {"rle8 end of bitmap stops early", 1, {1, 3, 0, 1, 4, 4}, {0, 0, 0, 0, 3, 0, 0, 0}},
      {"rle8 data cut inside an absolute run", 1, {0, 4, 1, 2}, {0, 0, 0, 0, 1, 2, 0, 0}},
      {"rle8 no end marker", 1, {4, 1, 0, 0, 4, 2}, {2, 2, 2, 2, 1, 1, 1, 1}},
      {"rle4 run alternates nibbles", 2, {3, 0x12, 0, 0, 4, 0x34, 0, 1}, {3, 4, 3, 4, 1, 2, 1, 0}},
      {"rle4 absolute of 3 nibbles", 2, {0, 3, 0x56, 0x70, 0, 1}, {0, 0, 0, 0, 5, 6, 7, 0}},
  };
  // A pair (count, index) is a run, (0,0) ends a line, (0,1) ends the bitmap, and (0,2,dx,dy)
  // moves the position. (0,n,...) is an absolute run padded to an even byte count. In the first
  // case, 2x5 and 2x6 fill the bottom row with 5,5,6,6, and then 4x7 fills the top row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpSpec s;
    // RLE8 pairs with 8-bit pixels and RLE4 with 4-bit ones, while the size stays at the 4 x 2
    // default.
    s.bits = c.compression == 1 ? 8 : 4;
    s.compression = c.compression;
    s.palette = pal;
    s.data = c.data;
    TBitmap b;
    ASSERT_NO_THROW(b.LoadFromBytes(MakeBmp(s)));
    EXPECT_EQ(Indices(b), c.want);
  }
}

TEST(BmpRle, RunsLeavingTheImageAreRejected) {
  // Every stream uses the default 4 x 2, 8-bit picture, so any count above 4 or any move beyond
  // row 1 leaves it.
  const std::vector<uint8_t> bad[] = {
      {5, 1, 0, 1},              // run longer than the row
      {0, 5, 1, 1, 1, 1, 1, 0},  // absolute run longer than the row
      {0, 2, 5, 0, 0, 1},        // delta past the right edge
      {0, 2, 0, 3, 0, 1},        // delta below the last row
      {0, 0, 0, 0, 1, 1, 0, 1},  // run after the last row
  };
  for (const auto& data : bad) {
    BmpSpec s;
    s.compression = 1;
    s.palette.assign(4, 0);
    s.data = data;
    EXPECT_THROW(TBitmap().LoadFromBytes(MakeBmp(s)), EInvalidGraphic);
  }
}

TEST(BmpBitFields, AnyMasksScaleExactly) {
  // Traced: in 0x0F85 with 4-4-4 masks, green is 8, and 8 * 17 = 136. With the 9-bit green mask,
  // 0x080 is 128, and 128 * 255 / 511 = 63.9 rounds to 64. A 10-bit red of 512 gives 512 * 255 /
  // 1023 = 127.6, which rounds to 128.
  struct Case {
    uint16_t bits;
    std::vector<uint32_t> masks;  // red, green, blue
    uint32_t pixel;
    TPixelFormat format;
    TColor want;
  } cases[] = {
      // 4-4-4: each level times 17.
      {16, {0x0F00, 0x00F0, 0x000F}, 0x0F85, TPixelFormat::pf24bit, RGBColor(255, 136, 85)},
      // 1-bit red, 9-bit green, 2-bit blue.
      {16, {0x0800, 0x01FF, 0x0600}, 0x0C80, TPixelFormat::pf24bit, RGBColor(255, 64, 170)},
      // 10-10-10: rounded to nearest.
      {32,
       {0x3FF00000, 0x000FFC00, 0x000003FF},
       (512u << 20) | (1u << 10) | 1023u,
       TPixelFormat::pf32bit,
       RGBColor(128, 0, 255)},
      // Standard layouts keep their own formats.
      {16, {0x7C00, 0x03E0, 0x001F}, 0x7FFF, TPixelFormat::pf15bit, RGBColor(255, 255, 255)},
      {16, {0xF800, 0x07E0, 0x001F}, 0x0820, TPixelFormat::pf16bit, RGBColor(8, 4, 0)},
      {32,
       {0x000000FF, 0x0000FF00, 0x00FF0000},
       0x00030201,
       TPixelFormat::pf32bit,
       RGBColor(1, 2, 3)},
  };
  // Each pixel is tried with both layouts: masks after a 40-byte header and masks inside a
  // 108-byte one.
  for (const Case& c : cases) {
    for (uint32_t headerSize : {40u, 108u}) {
      SCOPED_TRACE(std::to_string(c.pixel) + " header " + std::to_string(headerSize));
      BmpSpec s;
      s.headerSize = headerSize;
      s.width = 1;
      s.height = 1;
      s.bits = c.bits;
      s.compression = 3;
      s.masks = c.masks;
      // Four little-endian bytes form either one 32-bit pixel or a 16-bit pixel followed by the
      // two padding bytes of its row.
      s.data = {static_cast<uint8_t>(c.pixel), static_cast<uint8_t>(c.pixel >> 8),
                static_cast<uint8_t>(c.pixel >> 16), static_cast<uint8_t>(c.pixel >> 24)};
      TBitmap b;
      ASSERT_NO_THROW(b.LoadFromBytes(MakeBmp(s)));
      EXPECT_EQ(b.PixelFormat(), c.format);
      EXPECT_EQ(b.PixelColor(0, 0), c.want);
    }
  }
  // Overlapping, gapped or missing masks are refused.
  for (const std::vector<uint32_t>& masks : std::vector<std::vector<uint32_t>>{
           {0xF800, 0x0FE0, 0x001F}, {0xF000, 0x0A00, 0x000F}, {0xF800, 0x07E0, 0}}) {
    BmpSpec s;
    s.width = s.height = 1;
    s.bits = 16;
    s.compression = 3;
    s.masks = masks;
    s.data.assign(4, 0);
    // The three mask sets fail for different reasons: green shares bit 0x0800 with red, green
    // 0x0A00 has a gap, and blue is empty.
    EXPECT_THROW(TBitmap().LoadFromBytes(MakeBmp(s)), EInvalidGraphic);
  }
}

TEST(BmpHeaders, CoreHeaderTwoBitPixelsAndShortPalettes) {
  // OS/2 1.x: 3-byte colour-table entries.
  BmpSpec core;
  // A 12-byte header selects the OS/2 core form. Its 256 entries take 3 bytes each, so the data
  // starts at 14 + 12 + 768 = 794.
  core.headerSize = 12;
  core.width = 2;
  core.height = 1;
  core.bits = 8;
  core.palette.assign(256, 0);
  core.palette[1] = 0x112233;
  // Two pixels with indices 1 and 0, padded to a 4-byte row.
  core.data = {1, 0, 0, 0};
  TBitmap b;
  ASSERT_NO_THROW(b.LoadFromBytes(MakeBmp(core)));
  EXPECT_EQ(b.PixelColor(0, 0), RGBColor(0x11, 0x22, 0x33));

  // 2 bits per pixel become 4-bit indices.
  BmpSpec two;
  two.width = 5;
  two.height = 1;
  two.bits = 2;
  two.colorsUsed = 4;
  two.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  // Five pixels at 2 bits take 10 bits, held in two bytes padded to four. The bits 00 01 10 11
  // then 01 give indices 0, 1, 2, 3, 1.
  two.data = {0b00011011, 0b01000000, 0, 0};
  ASSERT_NO_THROW(b.LoadFromBytes(MakeBmp(two)));
  // 2-bit data is expected to arrive widened to pf4bit with its indices unchanged.
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf4bit);
  EXPECT_EQ(Indices(b), (std::vector<uint8_t>{0, 1, 2, 3, 1}));
  EXPECT_EQ(b.PixelColor(3, 0), RGBColor(0, 0, 255));

  // A short colour table: indices inside it are fine, one beyond it is refused.
  BmpSpec shortTable;
  shortTable.width = 2;
  shortTable.height = 1;
  shortTable.colorsUsed = 2;
  shortTable.palette = {0x000000, 0xFFFFFF};
  shortTable.data = {1, 0, 0, 0};
  ASSERT_NO_THROW(b.LoadFromBytes(MakeBmp(shortTable)));
  // The loaded palette keeps the declared 2 entries rather than being padded to 256.
  EXPECT_EQ(PaletteEntryCount(b.Palette()), 2);
  shortTable.data = {2, 0, 0, 0};
  // Only the pixel byte differs from the load that succeeded, so the refusal comes from index 2
  // falling outside a 2-entry table.
  EXPECT_THROW(b.LoadFromBytes(MakeBmp(shortTable)), EInvalidGraphic);
}

TEST(BmpHeaders, HostileSizesFailBeforeAllocating) {
  struct Case {
    int32_t width, height;
    uint32_t compression;
  } cases[] = {
      {60000, 60000, 1},  // RLE: a few bytes may declare any size
      {70000, 1, 0},      // wider than any bitmap
      {-5, 3, 0},         // negative width
      {4, INT32_MIN, 0},  // height that cannot be negated
      {65535, 65535, 0},  // within the side limit, beyond the pixel limit
  };
  // Each file is only a few hundred bytes, so the sizes have to be refused from the header alone.
  // 65535 x 65535 is about 4.29 billion pixels, and negating INT32_MIN overflows int32.
  for (const Case& c : cases) {
    BmpSpec s;
    s.width = c.width;
    s.height = c.height;
    s.compression = c.compression;
    s.palette.assign(256, 0);
    s.data = {0, 1};
    EXPECT_THROW(TBitmap().LoadFromBytes(MakeBmp(s)), EInvalidGraphic) << c.width;
  }
  // An RLE picture of a large but allowed size decodes from a handful of bytes.
  BmpSpec big;
  big.width = 5000;
  big.height = 4000;
  big.compression = 1;
  big.palette.assign(256, 0);
  // For RLE8 the bytes 0, 1 are the end-of-bitmap code, so the whole 5000 x 4000 picture (20
  // million pixels) stays at index 0.
  big.data = {0, 1};
  TBitmap b;
  ASSERT_NO_THROW(b.LoadFromBytes(MakeBmp(big)));
  EXPECT_EQ(b.Width(), 5000);
}

TEST(BmpWriter, EightBitDibWithFullTableRoundTripsExactly) {
  // The shape colour reduction commits: 40-byte header, 256-entry table, bottom-up rows.
  TBitmap src(3, 2, TPixelFormat::pf8bit);
  std::vector<TPaletteEntry> entries(256);
  // Every entry differs in red, so comparing the entries index by index shows the table came back
  // in order.
  for (int i = 0; i < 256; ++i) {
    entries[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                       static_cast<uint8_t>(i / 2), 0};
  }
  src.SetPalette(CreatePaletteFromEntries(entries));
  const uint8_t rows[2][3] = {{0, 17, 255}, {128, 3, 200}};
  for (int y = 0; y < 2; ++y) std::memcpy(src.ScanLine(y), rows[y], 3);
  const std::vector<uint8_t> file = EncodeBMP(src);
  // A 14-byte file header, a 40-byte info header, 256 entries of 4 bytes each, and two 3-byte rows
  // padded to 4 bytes each.
  ASSERT_EQ(file.size(), 14u + 40 + 1024 + 8);
  TBitmap back;
  back.LoadFromBytes(file);
  ASSERT_EQ(back.PixelFormat(), TPixelFormat::pf8bit);
  ASSERT_EQ(PaletteEntryCount(back.Palette()), 256);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(back.Palette()->Entry(i), entries[static_cast<size_t>(i)]);
  // The rows are compared as raw indices after the reload, top row first.
  for (int y = 0; y < 2; ++y) EXPECT_EQ(std::memcmp(back.ScanLine(y), rows[y], 3), 0);
}

}  // namespace
}  // namespace zazav
