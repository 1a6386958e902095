// Image data writing (LZW and run-length encoders, sub-blocks) and reading (LZW decoder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "gif/codec/image_data.h"
#include "gif/codec/interlace_rows.h"
#include "gif/codec/lzw_encoder.h"
#include "gif/codec/lzw_hash_table.h"
#include "gif/codec/rle_encoder.h"
#include "lzw_reference.h"
#include "lzw_test_util.h"
#include "platform/exceptions.h"

namespace zazav {
namespace {

using testing::Decode;
using testing::Encode;
using testing::ImageDataBytes;
using testing::MakePixels;
using testing::ParseCodes;
using testing::TCodePacker;
using testing::TPattern;

constexpr TGIFEncoding kEncodings[] = {TGIFEncoding::enLZW, TGIFEncoding::enRunLength};

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  return std::vector<uint8_t>(values.begin(), values.end());
}

// Sub-blocks: all full but the last, none empty, then the terminator at the very end.
void ExpectSubBlockLayout(const std::vector<uint8_t>& block) {
  ASSERT_GE(block.size(), 3u);
  size_t i = 1;
  while (block[i] != 0) {
    const size_t n = block[i];
    ASSERT_LE(i + 1 + n, block.size());
    i += 1 + n;
    if (block[i] != 0) {
      EXPECT_EQ(n, 255u) << "short sub-block before the last";
    }
  }
  EXPECT_EQ(i + 1, block.size()) << "bytes after the terminator";
}

TEST(ImageDataWrite, WorkedExampleGivesTheSameFiveBytesWithBothEncoders) {
  const std::vector<uint8_t> pixels(4, 0);
  for (TGIFEncoding e : kEncodings) {
    EXPECT_EQ(Encode(e, 1, 4, 1, false, pixels, 2), Bytes({0x02, 0x02, 0x84, 0x51, 0x00}));
  }
}

TEST(ImageDataWrite, EmptyFrameIsTheEndCodeAlone) {
  // End code 257 at 9 bits, no clear code.
  for (TGIFEncoding e : kEncodings) {
    EXPECT_EQ(Encode(e, 8, 0, 5, false, {}), Bytes({8, 2, 0x01, 0x01, 0}));
    TMemoryStream out;
    WriteImageDataBlock(out, e, 8, 5, 5, false, nullptr, 256);
    EXPECT_EQ(out.Bytes(), Bytes({8, 2, 0x01, 0x01, 0}));
  }
}

TEST(ImageDataWrite, CodeSizeIsAtLeastTwo) {
  const std::vector<uint8_t> pixels = {0, 1, 1, 0};
  for (TGIFEncoding e : kEncodings) {
    EXPECT_EQ(Encode(e, 1, 2, 2, false, pixels, 2)[0], 2);
    EXPECT_EQ(Encode(e, 5, 2, 2, false, pixels, 32)[0], 5);
  }
}

TEST(ImageDataWrite, SubBlocksAreFullAndNeverEmpty) {
  // Code data of exactly 255 and 510 bytes must appear among these sizes.
  bool exact255 = false, exact510 = false;
  for (TGIFEncoding e : kEncodings) {
    for (int n = 150; n < 1200; ++n) {
      const auto pixels = MakePixels(TPattern::Random, n, 1, 256, n);
      const auto block = Encode(e, 8, n, 1, false, pixels);
      ExpectSubBlockLayout(block);
      exact255 |= block.size() == 1 + 1 + 255 + 1;
      exact510 |= block.size() == 1 + 2 * (1 + 255) + 1;
      const auto decoded = Decode(block, n, 1, false);
      ASSERT_EQ(decoded.pixels, pixels) << n;
      EXPECT_TRUE(decoded.warnings.empty());
      EXPECT_EQ(decoded.endPosition, static_cast<int64_t>(block.size()));
    }
  }
  EXPECT_TRUE(exact255);
  EXPECT_TRUE(exact510);
}

// Each row filled with its own number, written interlaced and read back as plain rows: the stored
// row order.
std::vector<int> StoredRowOrder(TGIFEncoding e, int height) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), 3, static_cast<uint8_t>(y));
  const auto plain = Decode(Encode(e, 8, 3, height, true, pixels), 3, height, false).pixels;
  std::vector<int> order;
  for (int y = 0; y < height; ++y) order.push_back(plain[y * 3]);
  return order;
}

TEST(ImageDataWrite, InterlacedRowOrder) {
  const std::vector<std::pair<int, std::vector<int>>> cases = {
      {1, {0}},
      {2, {0, 1}},
      {3, {0, 2, 1}},
      {4, {0, 2, 1, 3}},
      {5, {0, 4, 2, 1, 3}},
      {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
      {17, {0, 8, 16, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}},
  };
  for (TGIFEncoding e : kEncodings) {
    for (const auto& [height, order] : cases) {
      EXPECT_EQ(StoredRowOrder(e, height), order) << "height " << height;
    }
  }
}

TEST(ImageDataWrite, FullTableIsFollowedByAClearCodeAt12Bits) {
  const auto pixels = MakePixels(TPattern::Random, 200, 200, 256, 7);
  const auto codes = ParseCodes(Encode(TGIFEncoding::enLZW, 8, 200, 200, false, pixels));
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front().code, 256);
  int clearsAt12 = 0;
  for (size_t i = 1; i + 1 < codes.size(); ++i) {
    if (codes[i].code != 256) continue;
    EXPECT_EQ(codes[i].width, 12);
    EXPECT_EQ(codes[i + 1].width, 9);
    // 4094 - 258 + 1 codes assigned since the previous clear, plus the one written first.
    ++clearsAt12;
  }
  EXPECT_GT(clearsAt12, 2);
  const auto distanceToFirstClear = [&] {
    for (size_t i = 1; i < codes.size(); ++i) {
      if (codes[i].code == 256) return i;
    }
    return size_t{0};
  }();
  // Codes 258..4094 are assigned by the codes 2..3838 after the clear; the 3839th string is
  // written before the clear.
  EXPECT_EQ(distanceToFirstClear, 4094u - 258u + 2u + 1u);
}

TEST(ImageDataWrite, PixelOutsideTheColorTableFails) {
  for (TGIFEncoding e : kEncodings) {
    std::vector<uint8_t> pixels(600, 1);
    pixels[599] = 5;  // equal to the colour count
    TMemoryStream out;
    try {
      WriteImageDataBlock(out, e, 3, 600, 1, false, pixels.data(), 5);
      FAIL() << "no exception";
    } catch (const GIFException& ex) {
      EXPECT_STREQ(ex.what(), "Color not in color table");
    }
    // The sub-blocks written so far are complete, and no terminator follows.
    const auto& b = out.Bytes();
    ASSERT_GE(b.size(), 1u);
    size_t i = 1;
    while (i < b.size()) {
      ASSERT_NE(b[i], 0);
      i += 1 + b[i];
    }
    EXPECT_EQ(i, b.size());
    // A pixel at 2^bits is refused even with a larger palette size.
    EXPECT_THROW(WriteImageDataBlock(out, e, 2, 2, 1, false, Bytes({1, 4}).data(), 8),
                 GIFException);
  }
}

TEST(ImageDataWrite, RunLengthCodesARunAfterTheClearAsATriangle) {
  // 10 pixels of 3: the pixel, then FirstFreeCode, +1, +2 (runs 1, 2, 3, 4).
  const auto codes =
      ParseCodes(Encode(TGIFEncoding::enRunLength, 2, 10, 1, false, std::vector<uint8_t>(10, 3)));
  std::vector<int> values;
  for (const auto& c : codes) values.push_back(c.code);
  EXPECT_EQ(values, (std::vector<int>{4, 3, 6, 7, 8, 5}));
}

TEST(ImageDataWrite, IntegerRootAndTriangleCost) {
  for (int64_t x : {0, 1, 2, 3, 4, 15, 16, 17, 99, 100, 1000000, 999999999}) {
    const int64_t r = TRLEEncoder::IntegerRoot(x);
    EXPECT_LE(r * r, x);
    EXPECT_GT((r + 1) * (r + 1), x);
  }
  EXPECT_EQ(TRLEEncoder::TriangleCost(10, 100), 4);  // 1+2+3+4
  EXPECT_EQ(TRLEEncoder::TriangleCost(11, 100), 5);  // 1+2+3+4+1
  EXPECT_EQ(TRLEEncoder::TriangleCost(6 + 1, 3), 3 + 1);
  EXPECT_EQ(TRLEEncoder::TriangleCost(12, 3), 6);  // two full tables of 1+2+3
}

TEST(ImageDataWrite, GIFWriterRefusesReadAndSeek) {
  TMemoryStream sink;
  TGIFWriter writer(sink);
  uint8_t b = 0;
  EXPECT_THROW(writer.Read(&b, 1), Exception);
  EXPECT_THROW(writer.Seek(0, TSeekOrigin::soBeginning), Exception);
  try {
    TGIFStream bare(sink);
    bare.Write(&b, 1);
    FAIL();
  } catch (const GIFException&) {
    FAIL() << "a stream misuse is not a GIF error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid stream operation");
  }
  std::vector<uint8_t> data(600, 7);
  EXPECT_EQ(writer.Write(data.data(), data.size()), 600u);
  writer.Flush();
  ASSERT_EQ(sink.Bytes().size(), 600u + 3);
  EXPECT_EQ(sink.Bytes()[0], 255);
  EXPECT_EQ(sink.Bytes()[256], 255);
  EXPECT_EQ(sink.Bytes()[512], 90);
}

TEST(HashTable, FindsWhatWasAddedAndSurvivesAFullProbeCycle) {
  for (uint32_t prefix = 0; prefix < 4096; ++prefix) {
    for (uint32_t pixel = 0; pixel < 256; ++pixel) {
      ASSERT_EQ(THashTable::HomeSlot(prefix, pixel), THashTable::HomeSlot(prefix * 256 + pixel));
    }
  }
  THashTable table;
  EXPECT_EQ(table.FindCode(12345), -1);
  ASSERT_TRUE(table.AddCode(12345, 300));
  ASSERT_TRUE(table.AddCode(0, 4094));
  EXPECT_EQ(table.FindCode(12345), 300);
  EXPECT_EQ(table.FindCode(0), 4094);
  table.Reset();
  EXPECT_EQ(table.FindCode(12345), -1);

  // Fill every slot of the cycle through slot 1 (1, 2, 4, ... mod 8009): another key of that cycle
  // finds no room, and lookups end.
  std::vector<bool> inCycle(THashTable::kSlotCount, false);
  for (int s = 1; !inCycle[s]; s = s * 2 % THashTable::kSlotCount) inCycle[s] = true;
  const size_t cycleLength = std::count(inCycle.begin(), inCycle.end(), true);
  EXPECT_EQ(cycleLength, 4004u);
  size_t stored = 0;
  uint32_t key = 0;
  for (; stored < cycleLength; ++key) {
    if (inCycle[(key ^ (key >> 4)) % THashTable::kSlotCount]) {
      ASSERT_TRUE(table.AddCode(key, stored & 0xFFF));
      ++stored;
    }
  }
  for (;; ++key) {
    if (inCycle[(key ^ (key >> 4)) % THashTable::kSlotCount]) break;
  }
  EXPECT_FALSE(table.AddCode(key, 1));
  EXPECT_EQ(table.FindCode(key), -1);
}

struct TRoundTrip {
  TPattern pattern;
  int width, height;
};

TEST(ImageDataRoundTrip, BothEncodersDecodeToTheFramePixels) {
  const TRoundTrip shapes[] = {
      {TPattern::Random, 1, 1},   {TPattern::Random, 7, 3},     {TPattern::Random, 130, 130},
      {TPattern::Runs, 257, 61},  {TPattern::Gradient, 90, 90}, {TPattern::Flat, 333, 29},
      {TPattern::Random, 1, 100}, {TPattern::Runs, 999, 3},
  };
  uint32_t seed = 1;
  for (TGIFEncoding e : kEncodings) {
    for (int bits = 1; bits <= 8; ++bits) {
      for (const auto& s : shapes) {
        for (bool interlace : {false, true}) {
          const auto pixels = MakePixels(s.pattern, s.width, s.height, 1 << bits, seed++);
          const auto block = Encode(e, bits, s.width, s.height, interlace, pixels);
          ExpectSubBlockLayout(block);
          auto withTail = block;
          withTail.push_back(0x3B);
          const auto decoded = Decode(withTail, s.width, s.height, interlace, 0xEE);
          ASSERT_EQ(decoded.pixels, pixels)
              << "encoding " << int(e) << " bits " << bits << " " << s.width << "x" << s.height
              << " interlace " << interlace;
          EXPECT_TRUE(decoded.warnings.empty());
          EXPECT_EQ(decoded.endPosition, static_cast<int64_t>(block.size()));
        }
      }
    }
  }
}

TEST(ImageDataRoundTrip, RunsThatOutlastTheRunCodeLimit) {
  // One run of 9 million pixels: more than the 1 + 2 + ... + RunCodeLimit pixels one table's run
  // codes reach (7.4 million with 8 bits, 8.4 million with 2), so the run goes on after a clear.
  const std::vector<uint8_t> pixels(3000 * 3000, 1);
  for (int bits : {2, 8}) {
    const auto block = Encode(TGIFEncoding::enRunLength, bits, 3000, 3000, false, pixels);
    const auto decoded = Decode(block, 3000, 3000, false);
    EXPECT_TRUE(decoded.pixels == pixels) << bits;
    EXPECT_TRUE(decoded.warnings.empty());
    const auto codes = ParseCodes(block);
    const int clear = 1 << std::max(bits, 2);
    EXPECT_GT(std::count_if(codes.begin() + 1, codes.end(),
                            [&](const testing::TCode& c) { return c.code == clear; }),
              0);
  }
}

// ---- Reading ----

TEST(ImageDataRead, DataWithoutALeadingClearCodeDecodesAsIfItHadOne) {
  TCodePacker with, without;
  with.Put(4, 3);
  for (auto* p : {&with, &without}) {
    p->Put(1, 3);
    p->Put(6, 3);  // the code being defined: 1 1
    p->Put(2, 3);
    p->Put(5, 4);
  }
  for (auto* p : {&with, &without}) {
    const auto decoded = Decode(ImageDataBytes(2, p->Finish()), 4, 1, false);
    EXPECT_EQ(decoded.pixels, Bytes({1, 1, 1, 2}));
    EXPECT_TRUE(decoded.warnings.empty());
  }
}

TEST(ImageDataRead, ReadsFromAFileAndStopsAfterTheTerminator) {
  const auto pixels = MakePixels(TPattern::Random, 300, 200, 256, 8);
  auto bytes = Encode(TGIFEncoding::enLZW, 8, 300, 200, false, pixels);
  const int64_t blockSize = static_cast<int64_t>(bytes.size());
  bytes.push_back(0x3B);
  const std::string path = ::testing::TempDir() + "zazav_image_data.bin";
  TMemoryStream(bytes).SaveToFile(path);
  TFileStream file(path, TFileMode::fmOpenRead);
  std::vector<uint8_t> decoded(pixels.size());
  ReadImageDataBlock(file, decoded.data(), 300, 200, false, nullptr);
  EXPECT_EQ(decoded, pixels);
  EXPECT_EQ(file.Position(), blockSize);
}

TEST(ImageDataRead, InterlacedRowsLandInPlace) {
  // Rows stored in the order 0, 4, 2, 1, 3 for height 5, each filled with its storage index.
  std::vector<uint8_t> stored;
  for (int i = 0; i < 5; ++i) stored.insert(stored.end(), 2, static_cast<uint8_t>(i));
  const auto block = Encode(TGIFEncoding::enLZW, 3, 2, 5, false, stored);
  EXPECT_EQ(Decode(block, 2, 5, true).pixels, Bytes({0, 0, 3, 3, 2, 2, 4, 4, 1, 1}));
  const auto three = Encode(TGIFEncoding::enLZW, 3, 1, 3, false, Bytes({0, 1, 2}));
  EXPECT_EQ(Decode(three, 1, 3, true).pixels, Bytes({0, 2, 1}));
}

TEST(ImageDataRead, TruncatedDataKeepsTheFillValueAndWarns) {
  const auto pixels = MakePixels(TPattern::Random, 64, 64, 16, 3);
  const auto block = Encode(TGIFEncoding::enLZW, 4, 64, 64, false, pixels);
  for (size_t cut : {size_t{5}, size_t{100}, size_t{256}, size_t{257}, block.size() / 2}) {
    const std::vector<uint8_t> truncated(block.begin(), block.begin() + cut);
    const auto decoded = Decode(truncated, 64, 64, false, 0xAB);
    // Ending where a sub-block size is expected is not reported.
    EXPECT_EQ(decoded.warnings.empty(), cut == 257) << cut;
    EXPECT_EQ(decoded.pixels.back(), 0xAB);
    size_t same = 0;
    while (same < pixels.size() && decoded.pixels[same] == pixels[same]) ++same;
    EXPECT_GT(same, 0u);
    EXPECT_TRUE(std::all_of(decoded.pixels.begin() + same + 8, decoded.pixels.end(), [](uint8_t v) {
      return v == 0xAB;
    })) << cut;
  }
  // A sub-block that announces more bytes than there are: a warning, not an error.
  const std::vector<uint8_t> cutInBlock(block.begin(), block.begin() + 40);
  const auto decoded = Decode(cutInBlock, 64, 64, false);
  ASSERT_FALSE(decoded.warnings.empty());
  EXPECT_EQ(decoded.warnings.front(), "Premature end of data");
  // No byte at all: the buffer keeps the fill value.
  EXPECT_EQ(Decode({}, 2, 2, false, 9).pixels, Bytes({9, 9, 9, 9}));
}

TEST(ImageDataRead, CodeSizeAboveElevenIsRejectedAndElevenDecodes) {
  for (int size : {12, 200}) {
    EXPECT_THROW(Decode(ImageDataBytes(size, {0, 0, 0}), 2, 2, false), GIFException) << size;
  }
  // Code size 11: 12-bit codes from the start, roots up to 2047 keep their low 8 bits.
  TCodePacker p;
  for (int code : {2048, 5, 300, 2050, 2047, 2049}) p.Put(code, 12);
  const auto decoded = Decode(ImageDataBytes(11, p.Finish()), 5, 1, false);
  EXPECT_EQ(decoded.pixels, Bytes({5, 300 & 0xFF, 5, 44, 0xFF}));
  EXPECT_TRUE(decoded.warnings.empty());
}

// Code sizes 1 and 0 are decoded by the same steps as any other: clear code 2^size, end code one
// more, codes start one bit wider than the size and widen once the next free entry reaches twice
// the clear code, then at every doubling. The pixels were worked out by hand.
TEST(ImageDataRead, CodeSizesOneAndZeroDecode) {
  struct Case {
    int size;
    std::vector<std::pair<int, int>> codes;  // code, width
    int width, height;
    std::vector<uint8_t> pixels;
  } cases[] = {
      // Size 1: clear 2, end 3. 1 → "1"; 1 → "1" and entry 4 = "11", width 3; 4 → "11" (entry 5);
      // 0 → "0" (entry 6 = "110"); 7, not yet defined → "00" (entry 7), width 4; 6 → "110"; end.
      {1,
       {{2, 2}, {1, 2}, {1, 2}, {4, 3}, {0, 3}, {7, 3}, {6, 4}, {3, 4}},
       5,
       2,
       {1, 1, 1, 1, 0, 0, 0, 1, 1, 0}},
      // Size 0: clear 1, end 2, one-bit codes. 0 → "0"; 0 → "0" and entry 3 = "00", width 2;
      // 3 → "00" (entry 4), width 3; 5, not yet defined → "000"; end. Two pixels keep the fill.
      {0, {{1, 1}, {0, 1}, {0, 1}, {3, 2}, {5, 3}, {2, 3}}, 3, 3, {0, 0, 0, 0, 0, 0, 0, 9, 9}},
  };
  for (const Case& c : cases) {
    TCodePacker p;
    for (auto [code, width] : c.codes) p.Put(code, width);
    const std::vector<uint8_t> block = ImageDataBytes(c.size, p.Finish());
    const auto decoded = Decode(block, c.width, c.height, false, 9);
    EXPECT_EQ(decoded.pixels, c.pixels) << c.size;
    EXPECT_TRUE(decoded.warnings.empty()) << c.size;
    EXPECT_EQ(decoded.endPosition, static_cast<int64_t>(block.size())) << c.size;
    testing::TReferenceDecoder reference(block, 0);
    EXPECT_EQ(reference.Run(c.width, c.height, false, 9).pixels, c.pixels) << c.size;
  }
}

TEST(ImageDataRead, CircularEntriesFail) {
  // Self-referencing: code 7 arrives before it is defined, twice.
  TCodePacker self;
  for (auto [code, width] :
       std::vector<std::pair<int, int>>{{4, 3}, {0, 3}, {7, 3}, {7, 3}, {7, 4}}) {
    self.Put(code, width);
  }
  // A cycle of two entries: 9 -> 10 -> 9.
  TCodePacker pair;
  for (auto [code, width] : std::vector<std::pair<int, int>>{
           {4, 3}, {0, 3}, {6, 3}, {7, 3}, {10, 4}, {9, 4}, {10, 4}, {9, 4}, {5, 4}}) {
    pair.Put(code, width);
  }
  for (auto* p : {&self, &pair}) {
    try {
      Decode(ImageDataBytes(2, p->Finish()), 64, 64, false);
      FAIL() << "no exception";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Circular decoder table entry");
    }
  }
}

TEST(ImageDataRead, StreamEndsJustAfterTheTerminator) {
  const auto pixels = MakePixels(TPattern::Runs, 20, 20, 4, 5);
  auto block = Encode(TGIFEncoding::enLZW, 2, 20, 20, false, pixels);
  const size_t size = block.size();
  block.insert(block.end(), {0x21, 0xF9, 0x04, 0x2C, 0x3B});
  // The frame's own data.
  EXPECT_EQ(Decode(block, 20, 20, false).endPosition, static_cast<int64_t>(size));
  // An end code long before the frame is full.
  EXPECT_EQ(Decode(block, 30, 30, false).endPosition, static_cast<int64_t>(size));
  // More codes than pixels.
  for (int h : {1, 3, 19}) {
    EXPECT_EQ(Decode(block, 20, h, false).endPosition, static_cast<int64_t>(size)) << h;
  }
  // An end code in the first sub-block of several.
  TCodePacker p;
  p.Put(4, 3);
  p.Put(1, 3);
  p.Put(5, 3);
  auto early = ImageDataBytes(2, p.Finish());
  early.pop_back();
  early.insert(early.end(), {3, 9, 9, 9, 0, 0x3B});
  const auto decoded = Decode(early, 4, 1, false, 7);
  EXPECT_EQ(decoded.pixels, Bytes({1, 7, 7, 7}));
  EXPECT_EQ(decoded.endPosition, static_cast<int64_t>(early.size() - 1));
}

// One row for each kind of damage the decoder tolerates (named in the decoder's header): the
// pixels, the warnings and where the stream is left, and the plain reference agreeing on them.
// Minimum code size 2 unless a row says otherwise: clear 4, end 5, 3-bit codes at first.
TEST(ImageDataRead, ToleratedDamage) {
  struct Case {
    const char* name;
    int codeSize;
    std::vector<std::pair<int, int>> codes;  // code, width
    std::vector<uint8_t> extra;              // sub-blocks after the codes' own
    int width;
    std::vector<uint8_t> pixels;  // one row, fill value 7
    std::vector<std::string> warnings;
  } cases[] = {
      {"missing-clear-code", 2, {{1, 3}, {2, 3}, {5, 3}}, {}, 2, {1, 2}, {}},
      // Size 0: clear 1, end 2. 0 → "0"; 0 → "0" and entry 3 = "00", width 2; 3 → "00"; end.
      {"code-size-below-2",
       0,
       {{1, 1}, {0, 1}, {0, 1}, {3, 2}, {2, 3}},
       {},
       5,
       {0, 0, 0, 0, 7},
       {}},
      // Two clear codes, then the end code taken as the pixel 5.
      {"code-after-clear-is-a-pixel",
       2,
       {{4, 3}, {4, 3}, {5, 3}, {1, 3}, {5, 3}},
       {},
       3,
       {5, 1, 7},
       {}},
      // After 1 the next free entry is 6; 7 is read as 6 would be: "1" and its first pixel.
      {"code-past-the-table", 2, {{4, 3}, {1, 3}, {7, 3}, {2, 3}, {5, 3}}, {}, 4, {1, 1, 1, 2}, {}},
      {"early-end-code", 2, {{4, 3}, {1, 3}, {5, 3}}, {}, 4, {1, 7, 7, 7}, {}},
      {"data-after-end-code",
       2,
       {{4, 3}, {1, 3}, {5, 3}, {2, 3}, {3, 3}},
       {2, 0xFF, 0xFF},
       4,
       {1, 7, 7, 7},
       {}},
      {"more-pixels-than-the-frame",
       2,
       {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 3}},
       {1, 9},
       2,
       {1, 2},
       {}},
      // The last byte's seven spare bits read as two more codes 0. The under-run is reported
      // where the pixels stop and again where the end code was due.
      {"data-runs-out",
       2,
       {{4, 3}, {1, 3}, {2, 3}},
       {},
       6,
       {1, 2, 0, 0, 7, 7},
       {"Decoder bit buffer under-run", "Decoder bit buffer under-run"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCodePacker p;
    for (auto [code, width] : c.codes) p.Put(code, width);
    std::vector<uint8_t> block = ImageDataBytes(c.codeSize, p.Finish());
    block.pop_back();
    block.insert(block.end(), c.extra.begin(), c.extra.end());
    block.push_back(0);
    const size_t blockSize = block.size();
    block.push_back(0x3B);
    const auto decoded = Decode(block, c.width, 1, false, 7);
    EXPECT_EQ(decoded.pixels, c.pixels);
    EXPECT_EQ(decoded.warnings, c.warnings);
    EXPECT_EQ(decoded.endPosition, static_cast<int64_t>(blockSize));
    testing::TReferenceDecoder reference(block, 0);
    const auto want = reference.Run(c.width, 1, false, 7);
    EXPECT_EQ(want.pixels, c.pixels);
    EXPECT_EQ(want.warnings, c.warnings);
  }
}

// The decoder against the plain reference on valid, damaged and random data.
TEST(ImageDataRead, MatchesThePlainDecoderOnDamagedData) {
  std::mt19937 rng(99);
  // LZW_ROUNDS=n runs a longer search by hand.
  const int kRounds = getenv("LZW_ROUNDS") ? atoi(getenv("LZW_ROUNDS")) : 3000;
  int failures = 0, checked = 0;
  for (int round = 0; round < kRounds; ++round) {
    const int bits = 1 + rng() % 8;
    // Mostly small frames; now and then one large enough for full tables and long strings.
    const bool large = round % 25 == 0;
    const int w = large ? 150 + rng() % 150 : 1 + rng() % 40;
    const int h = large ? 100 + rng() % 100 : 1 + rng() % 40;
    const bool interlaced = rng() % 2;
    std::vector<uint8_t> data;
    if (round % 5 == 0) {
      data.push_back(static_cast<uint8_t>(rng() % 12));
      const int n = rng() % 600;
      for (int i = 0; i < n; ++i) data.push_back(static_cast<uint8_t>(rng()));
    } else {
      const auto pattern = static_cast<TPattern>(rng() % 3);
      const auto pixels = MakePixels(pattern, w + rng() % 5, h, 1 << bits, rng());
      data = Encode(round % 2 ? TGIFEncoding::enLZW : TGIFEncoding::enRunLength, bits,
                    w + static_cast<int>(pixels.size() / h - w), h, rng() % 2, pixels);
      const int edits = rng() % 6;
      for (int i = 0; i < edits && data.size() > 2; ++i) {
        switch (rng() % 4) {
          case 0:
            data[1 + rng() % (data.size() - 1)] ^= static_cast<uint8_t>(1 << rng() % 8);
            break;
          case 1:
            data[1 + rng() % (data.size() - 1)] = static_cast<uint8_t>(rng());
            break;
          case 2:
            data.resize(1 + rng() % data.size());
            break;
          case 3:
            data.insert(data.begin() + 1 + rng() % (data.size() - 1), static_cast<uint8_t>(rng()));
            break;
        }
      }
    }
    data.push_back(0x3B);
    const uint8_t fill = static_cast<uint8_t>(rng());
    testing::TReferenceDecoder reference(data, 0);
    const auto want = reference.Run(w, h, interlaced, fill);

    std::vector<uint8_t> got(static_cast<size_t>(w) * h, fill);
    std::vector<std::string> warnings;
    std::string error;
    TMemoryStream in(data);
    try {
      ReadImageDataBlock(in, got.data(), w, h, interlaced,
                         [&](const std::string& m) { warnings.push_back(m); });
    } catch (const GIFException& e) {
      error = e.what();
    }
    ++checked;
    EXPECT_EQ(error, want.error) << "round " << round;
    if (!error.empty()) continue;
    if (got != want.pixels) {
      size_t i = 0;
      while (got[i] == want.pixels[i]) ++i;
      ADD_FAILURE() << "round " << round << " pixel " << i << " of " << got.size() << " " << w
                    << "x" << h << " interlaced " << interlaced;
    }
    EXPECT_EQ(warnings, want.warnings) << "round " << round;
    EXPECT_EQ(std::min<int64_t>(in.Position(), data.size()), static_cast<int64_t>(want.endPosition))
        << "round " << round;
    if (::testing::Test::HasFailure() && ++failures > 5) break;
  }
  EXPECT_EQ(checked, kRounds);
}

// Four-colour pixels whose strings, past the first few, all hash into the probe cycle through
// slot 1, built by following a table of the hashed layout: once that cycle is full the next new
// string gets no entry, and a clear code follows it although the table is far from 4095 codes.
// The encoder must write exactly the codes of the hashed table.
TEST(LZWEncoder, ClearsWhereTheHashedTableRunsOutOfRoomInAProbeCycle) {
  std::vector<bool> inCycle(THashTable::kSlotCount, false);
  for (int s = 1; !inCycle[s]; s = s * 2 % THashTable::kSlotCount) inCycle[s] = true;
  const int clear = 4;
  THashTable hashed;
  std::vector<std::vector<uint8_t>> strings(4096);
  std::vector<bool> known(4096 * 4, false);
  for (int c = 0; c < clear; ++c) strings[c] = {static_cast<uint8_t>(c)};
  std::vector<uint8_t> pixels;
  std::vector<int> expected = {clear};
  int nextCode = clear + 2;
  int start = 0;
  bool cleared = false;
  while (!cleared) {
    ASSERT_LT(nextCode, 4095) << "the pixels never filled the cycle";
    // A new string start + ... + c: hashed into the cycle if possible, else a pair, else any.
    int best = -1, bestRank = 3;
    for (int code = 0; code < nextCode && bestRank > 0; ++code) {
      if (code == clear || code == clear + 1 || strings[code][0] != start) continue;
      for (int c = 0; c < clear; ++c) {
        if (known[code * 4 + c]) continue;
        const int rank = code < clear ? 1 : inCycle[THashTable::HomeSlot(code * 256 + c)] ? 0 : 2;
        if (rank < bestRank) bestRank = rank, best = code * 4 + c;
      }
    }
    ASSERT_GE(best, 0);
    const int code = best / 4, c = best % 4;
    pixels.insert(pixels.end(), strings[code].begin(), strings[code].end());
    expected.push_back(code);
    if (code >= clear && !hashed.AddCode(code * 256 + c, nextCode)) {
      expected.push_back(clear);
      cleared = true;
    } else {
      known[best] = true;
      strings[nextCode] = strings[code];
      strings[nextCode].push_back(static_cast<uint8_t>(c));
      ++nextCode;
    }
    start = c;
  }
  pixels.push_back(static_cast<uint8_t>(start));
  expected.push_back(start);
  expected.push_back(clear + 1);

  const auto block =
      Encode(TGIFEncoding::enLZW, 2, static_cast<int>(pixels.size()), 1, false, pixels);
  std::vector<int> codes;
  for (const auto& code : ParseCodes(block)) codes.push_back(code.code);
  EXPECT_LT(nextCode, 4095);
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(Decode(block, static_cast<int>(pixels.size()), 1, false, 0xEE).pixels, pixels);
}

// The codes of a plain LZW compressor: strings in a map, and a new table started where the hashed
// table (which holds the strings longer than one pixel) finds no room, or once code 4094 is taken.
std::vector<int> ModelCodes(const std::vector<uint8_t>& pixels, int minCodeSize) {
  const int clear = 1 << minCodeSize;
  std::map<std::pair<int, int>, int> strings;
  THashTable hashed;
  int nextCode = clear + 2;
  std::vector<int> codes = {clear};
  int current = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    const int c = pixels[i];
    const auto found = strings.find({current, c});
    if (found != strings.end()) {
      current = found->second;
      continue;
    }
    codes.push_back(current);
    const bool room =
        nextCode < 4095 && (current < clear || hashed.AddCode(current * 256 + c, nextCode));
    if (room) {
      strings[{current, c}] = nextCode++;
    } else {
      codes.push_back(clear);
      strings.clear();
      hashed.Reset();
      nextCode = clear + 2;
    }
    current = c;
  }
  codes.push_back(current);
  codes.push_back(clear + 1);
  return codes;
}

// The encoder writes the plain compressor's codes: a table that loses or duplicates a string
// still decodes, so only the codes themselves show it. Frames long enough for many new tables,
// after one that fails half-way: what it left in the table must not reach the next frame.
TEST(LZWEncoder, WritesThePlainCompressorsCodes) {
  {
    auto failing = MakePixels(TPattern::Random, 300, 300, 16, 1);
    failing[45000] = 16;
    TMemoryStream out;
    EXPECT_THROW(
        WriteImageDataBlock(out, TGIFEncoding::enLZW, 4, 300, 300, false, failing.data(), 16),
        GIFException);
  }
  const struct {
    TPattern pattern;
    int bits, colors, width, height;
    bool interlaced;
  } cases[] = {
      {TPattern::Random, 8, 256, 300, 300, false},  {TPattern::Random, 8, 200, 130, 130, true},
      {TPattern::Gradient, 8, 256, 999, 60, false}, {TPattern::Runs, 8, 256, 400, 400, false},
      {TPattern::Random, 7, 128, 300, 200, false},  {TPattern::Random, 6, 64, 300, 300, false},
      {TPattern::Runs, 4, 16, 257, 301, true},      {TPattern::Random, 2, 4, 500, 500, false},
      {TPattern::Random, 1, 2, 999, 300, false},    {TPattern::Flat, 8, 256, 999, 999, false},
  };
  uint32_t seed = 3;
  for (const auto& c : cases) {
    const auto pixels = MakePixels(c.pattern, c.width, c.height, c.colors, seed++);
    std::vector<uint8_t> stored;  // in the order the encoder reads them
    TInterlaceRows rows(c.height, c.interlaced);
    for (int64_t row = 0; rows.Next(row);) {
      const auto begin = pixels.begin() + row * c.width;
      stored.insert(stored.end(), begin, begin + c.width);
    }
    std::vector<int> codes;
    const auto block =
        Encode(TGIFEncoding::enLZW, c.bits, c.width, c.height, c.interlaced, pixels, c.colors);
    for (const auto& code : ParseCodes(block)) codes.push_back(code.code);
    EXPECT_EQ(codes, ModelCodes(stored, std::max(c.bits, 2)))
        << c.bits << " bits " << c.width << "x" << c.height << " case " << &c - cases;
  }
}

}  // namespace
}  // namespace zazav
