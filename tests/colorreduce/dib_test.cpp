/*
 * Tests the bitmap helpers used by colour reduction: bit-depth and row-padding arithmetic, error
 * raising, palette byte reordering and handle checks. TDIBReader converts a caller's bitmap to the
 * requested format in place and serves its rows. TDIBWriter checks format then size, allocates its
 * DIB on the first RowAt, exposes the info block and commits the rows to the target. The commit
 * happens through CommitToBitmap, or on normal destruction, but not when the writer dies during
 * exception unwinding. The tests require that the target stays untouched until rows exist and a
 * commit happens.
 */
#include "colorreduce/dib.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/exceptions.h"

namespace zazav {
namespace {

// Reads a little-endian 32-bit value. The top byte is cast before its shift because a promoted
// byte of 0x80 or more shifted by 24 would overflow a signed int.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
         (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

// BitsForColorCount gives the fewest bits whose power of two covers the count, but at least 1 for
// a nonzero count: 17 colours need 5 bits because 4 bits reach only 16.
TEST(SharedRoutinesTest, BitsForColorCountAndPaddedRowBytes) {
  const std::pair<int, int> bits[] = {{0, 0},  {1, 1},  {2, 1},   {3, 2},  {4, 2},
                                      {16, 4}, {17, 5}, {129, 8}, {256, 8}};
  for (const auto& [count, expected] : bits) EXPECT_EQ(BitsForColorCount(count), expected) << count;
  // Rows round up to the alignment in bits. 3 pixels at 24 bits are 72 bits, rounded to 96, so 12
  // bytes; 33 one-bit pixels round to 64 bits, so 8 bytes.
  EXPECT_EQ(PaddedRowBytes(1, 8, 32), 4);
  EXPECT_EQ(PaddedRowBytes(3, 24, 32), 12);
  EXPECT_EQ(PaddedRowBytes(4, 24, 32), 12);
  EXPECT_EQ(PaddedRowBytes(33, 1, 32), 8);
}

TEST(SharedRoutinesTest, RaiseReductionErrorAndPaletteQuads) {
  try {
    RaiseReductionError("Invalid bitmap list");
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid bitmap list");
  }
  uint8_t entries[8] = {10, 20, 30, 4, 1, 2, 3, 0xFF};
  // Each 4-byte entry is rewritten in place: the first and third bytes swap and the fourth is
  // cleared, so {10, 20, 30, 4} becomes {30, 20, 10, 0}.
  PaletteEntriesToQuads(entries, 2);
  const uint8_t quads[8] = {30, 20, 10, 0, 3, 2, 1, 0};
  EXPECT_EQ(0, std::memcmp(entries, quads, 8));
}

TEST(SharedRoutinesTest, RequireGDIHandle) {
  int object = 0;
  EXPECT_EQ(RequireGDIHandle(&object), &object);
  // With errno at zero, a null handle raises the generic message; with errno set, the message is
  // that error's strerror text.
  errno = 0;
  try {
    RequireGDIHandle(static_cast<int*>(nullptr));
    FAIL();
  } catch (const EOutOfResources& e) {
    EXPECT_STREQ(e.what(), "Out of system resources");
  }
  errno = ENOMEM;
  try {
    RequireGDIHandle(HPALETTE{});
    FAIL();
  } catch (const EOutOfResources& e) {
    EXPECT_EQ(std::string(e.what()), std::strerror(ENOMEM));
  }
  // errno is reset so the ENOMEM set above does not leak into later code that reads errno.
  errno = 0;
}

TEST(DIBReaderTest, ConvertsTheCallersBitmapInPlaceKeepingThePicture) {
  TBitmap bitmap(3, 2, TPixelFormat::pf8bit);
  const TPaletteEntry entries[3] = {{0, 0, 0, 0}, {200, 100, 50, 0}, {1, 2, 3, 0}};
  bitmap.SetPalette(CreatePaletteFromEntries(entries));
  bitmap.ScanLine(0)[1] = 1;
  bitmap.ScanLine(1)[2] = 2;
  // The reader converts the caller's own bitmap, so the bitmap reports 24 bits as soon as the
  // reader exists.
  TDIBReader reader(bitmap, TPixelFormat::pf24bit);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
  // Pixel 1 of row 0 used palette index 1, so bytes 3 to 5 hold that entry's colour in reversed
  // order. Row 1 pixel 2 used index 2, so byte 6 holds blue 3 and byte 8 holds red 1.
  const uint8_t* row0 = reader.RowAt(0);
  EXPECT_EQ(row0[3], 50);  // blue, green, red
  EXPECT_EQ(row0[4], 100);
  EXPECT_EQ(row0[5], 200);
  EXPECT_EQ(reader.RowAt(1)[6], 3);
  EXPECT_EQ(reader.RowAt(1)[8], 1);
  // A row index equal to the height is out of range.
  EXPECT_THROW(reader.RowAt(2), EInvalidGraphicOperation);
}

TEST(DIBWriterTest, ConstructionChecksFormatThenDimensions) {
  TBitmap target;
  struct Case {
    TPixelFormat format;
    int width, height;
    const char* message;
  };
  // The first case shows the format is checked before the size: a 32-bit writer with zero size
  // reports the format. Of the formats tried, only 8 and 24 bits are accepted, and a negative
  // width fails.
  const Case cases[] = {
      {TPixelFormat::pf32bit, 0, 0, "Unsupported PixelFormat"},
      {TPixelFormat::pf1bit, 4, 4, "Unsupported PixelFormat"},
      {TPixelFormat::pf8bit, 0, 4, "Invalid image dimensions"},
      {TPixelFormat::pf24bit, 4, 0, "Invalid image dimensions"},
      {TPixelFormat::pf8bit, -4, 4, "Invalid image dimensions"},
  };
  for (const Case& c : cases) {
    try {
      TDIBWriter writer(target, c.format, c.width, c.height, nullptr);
      // Reached only if the constructor accepted a case; the message names the one that should
      // have failed.
      ADD_FAILURE() << c.message;
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(DIBWriterTest, WriterWithoutRowsLeavesTargetUntouched) {
  TBitmap target(5, 7, TPixelFormat::pf24bit);
  target.ScanLine(3)[2] = 99;
  { TDIBWriter writer(target, TPixelFormat::pf8bit, 2, 2, nullptr); }
  EXPECT_EQ(target.Width(), 5);
  EXPECT_EQ(target.Height(), 7);
  EXPECT_EQ(target.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(target.ScanLine(3)[2], 99);
}

TEST(DIBWriterTest, ColourTableIsPaletteThenBlack) {
  const TPaletteEntry two[2] = {{255, 0, 0, 4}, {1, 2, 3, 7}};
  // Runs once with a null palette and once with two entries; an 8-bit colour table has 256 slots
  // either way.
  for (const HPALETTE& palette : {HPALETTE{}, CreatePaletteFromEntries(two)}) {
    TBitmap target;
    TDIBWriter writer(target, TPixelFormat::pf8bit, 1, 1, palette);
    writer.RowAt(0)[0] = 1;
    const std::vector<uint8_t> info = writer.InfoBlock();
    // 1064 bytes is the 40-byte header plus 256 four-byte colour entries.
    ASSERT_EQ(info.size(), 1064u);
    EXPECT_EQ(U32At(info, 32), 256u);                                               // colours used
    EXPECT_EQ(U32At(info, 36), static_cast<uint32_t>(PaletteEntryCount(palette)));  // important
    writer.CommitToBitmap();
    ASSERT_EQ(target.PixelFormat(), TPixelFormat::pf8bit);
    const std::vector<TRGBQuad> table = target.ColorTable();
    ASSERT_EQ(table.size(), 256u);
    ASSERT_EQ(PaletteEntryCount(target.Palette()), 256);
    const int n = PaletteEntryCount(palette);
    // Entries are stored blue, green, red, 0, so red 255 with flags 4 becomes {0, 0, 255, 0}.
    if (n == 2) {
      EXPECT_EQ(table[0], (TRGBQuad{0, 0, 255, 0}));
      EXPECT_EQ(table[1], (TRGBQuad{3, 2, 1, 0}));
    }
    // Slots past the palette's own entries must be zero, which is black.
    for (int i = n; i < 256; ++i) EXPECT_EQ(table[i], TRGBQuad{}) << i;
    EXPECT_EQ(target.ScanLine(0)[0], 1);
  }
}

// The commit hands the rows over directly; the target must end up as a BMP load of the same DIB
// (header, colour table, rows bottom-up for a positive height) would leave it.
TEST(DIBWriterTest, CommitMatchesLoadingTheDIBAsABMPFile) {
  const TPaletteEntry three[3] = {{255, 0, 0, 4}, {1, 2, 3, 7}, {9, 8, 7, 0}};
  for (const TPixelFormat format : {TPixelFormat::pf8bit, TPixelFormat::pf24bit}) {
    for (const int height : {3, -3, 1}) {
      TBitmap committed, loaded;
      int changes = 0;
      // Counts change notifications; the commit must raise exactly one.
      committed.OnChange = [&](TPersistent*) { ++changes; };
      TDIBWriter writer(committed, format, 5, height, CreatePaletteFromEntries(three));
      // A negative height gives the same number of rows, stored top-down.
      const int rows = height < 0 ? -height : height;
      std::vector<std::vector<uint8_t>> content;
      for (int row = 0; row < rows; ++row) {
        uint8_t* p = writer.RowAt(row);
        // 8-bit rows get 5 index bytes and 24-bit rows get 15 colour bytes. The whole RowBytes
        // span, padding included, is saved for the hand-built file.
        for (int i = 0; i < (format == TPixelFormat::pf8bit ? 5 : 15); ++i) {
          p[i] =
              static_cast<uint8_t>(format == TPixelFormat::pf8bit ? (row + i) % 3 : 40 * row + i);
        }
        content.emplace_back(p, p + writer.RowBytes());
      }
      // Builds the BMP by hand. The 14-byte file header carries the BM tag, the pixel offset in
      // bytes 10 and 11 and the total size in bytes 2 to 5. The writer's info block and the rows
      // follow it.
      std::vector<uint8_t> file(14);
      file[0] = 'B', file[1] = 'M';
      const size_t offset = 14 + writer.InfoBlock().size();
      file[10] = static_cast<uint8_t>(offset), file[11] = static_cast<uint8_t>(offset >> 8);
      file.insert(file.end(), writer.InfoBlock().begin(), writer.InfoBlock().end());
      for (int k = 0; k < rows; ++k) {
        // RowAt numbers rows top-down, so a positive height stores them last first: with 3 rows,
        // file row 0 is content[2]. A negative height keeps the order.
        const auto& row = content[static_cast<size_t>(height > 0 ? rows - 1 - k : k)];
        file.insert(file.end(), row.begin(), row.end());
      }
      const size_t size = file.size();
      for (int b = 0; b < 4; ++b) file[2 + b] = static_cast<uint8_t>(size >> (8 * b));
      loaded.LoadFromBytes(file);
      writer.CommitToBitmap();
      EXPECT_FALSE(writer.HasDIB());
      EXPECT_EQ(changes, 1);
      EXPECT_EQ(committed.Width(), loaded.Width());
      EXPECT_EQ(committed.Height(), loaded.Height());
      EXPECT_EQ(committed.PixelFormat(), loaded.PixelFormat());
      EXPECT_EQ(committed.HandleType(), loaded.HandleType());
      EXPECT_EQ(committed.PixelBytes(), loaded.PixelBytes()) << height;
      EXPECT_EQ(PaletteEntryCount(committed.Palette()), PaletteEntryCount(loaded.Palette()));
      if (format == TPixelFormat::pf8bit) {
        EXPECT_EQ(committed.ColorTable(), loaded.ColorTable());
        // For 8 bits, the logical palettes are also compared entry by entry, including the flags
        // byte.
        std::vector<TPaletteEntry> a(256), b(256);
        ASSERT_EQ(GetPaletteEntries(committed.Palette(), 0, 256, a.data()), 256);
        ASSERT_EQ(GetPaletteEntries(loaded.Palette(), 0, 256, b.data()), 256);
        for (size_t i = 0; i < 256; ++i) {
          EXPECT_EQ(a[i].peRed, b[i].peRed);
          EXPECT_EQ(a[i].peGreen, b[i].peGreen);
          EXPECT_EQ(a[i].peBlue, b[i].peBlue);
          EXPECT_EQ(a[i].peFlags, b[i].peFlags) << i;
        }
      }
    }
  }
}

TEST(DIBWriterTest, RowsAreTopDownWhateverTheStorageOrder) {
  for (const int height : {3, -3}) {
    TBitmap target;
    {
      TDIBWriter writer(target, TPixelFormat::pf24bit, 3, height, nullptr);
      // 3 pixels × 3 bytes is 9, padded to 12. Three rows make a 36-byte pixel block, and with no
      // palette the 24-bit info block is just the 40-byte header.
      EXPECT_EQ(writer.RowBytes(), 12);
      for (int row = 0; row < 3; ++row) {
        uint8_t* p = writer.RowAt(row);
        for (int i = 0; i < 9; ++i) p[i] = static_cast<uint8_t>(10 * row + i);
      }
      EXPECT_EQ(writer.PixelBlockSize(), 36);
      EXPECT_EQ(writer.InfoBlockSize(), 40);
    }
    // Leaving the block destroyed the writer, which committed its rows; both storage orders must
    // read back top-down.
    ASSERT_EQ(target.Width(), 3);
    ASSERT_EQ(target.Height(), 3);
    ASSERT_EQ(target.PixelFormat(), TPixelFormat::pf24bit);
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(target.ScanLine(row)[0], 10 * row) << height;
      EXPECT_EQ(target.ScanLine(row)[8], 10 * row + 8) << height;
      EXPECT_EQ(target.ScanLine(row)[9], 0) << "padding is zero";
    }
  }
}

TEST(DIBWriterTest, BadRowsAndHugeSizesFailAndLeaveTheWriterUsable) {
  TBitmap target;
  TDIBWriter writer(target, TPixelFormat::pf8bit, 2, 2, nullptr);
  // Row 2 of a 2-row writer and row -1 both throw, and the writer still accepts row 1 afterwards.
  EXPECT_THROW(writer.RowAt(2), EInvalidGraphicOperation);
  EXPECT_THROW(writer.RowAt(-1), EInvalidGraphicOperation);
  writer.RowAt(1)[0] = 5;
  writer.CommitToBitmap();
  EXPECT_FALSE(writer.HasDIB());
  EXPECT_EQ(target.ScanLine(1)[0], 5);

  // 60000 × 60000 pixels at 3 bytes each is about 10.8 GB. The first RowAt fails with EOutOfMemory
  // and leaves the writer with no DIB and an info block size of 0.
  TBitmap big(1, 1, TPixelFormat::pf24bit);
  TDIBWriter huge(big, TPixelFormat::pf24bit, 60000, 60000, nullptr);
  try {
    huge.RowAt(0);
    FAIL();
  } catch (const EOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Failed to allocate memory for GIF DIB");
  }
  EXPECT_FALSE(huge.HasDIB());
  EXPECT_EQ(huge.InfoBlockSize(), 0);
}

TEST(DIBWriterTest, FailureWhileFillingKeepsTheTargetsPicture) {
  TBitmap target(4, 4, TPixelFormat::pf24bit);
  // The writer holds a written row but is destroyed while an exception unwinds, so it must not
  // commit: the target keeps its 4×4 24-bit picture.
  try {
    TDIBWriter writer(target, TPixelFormat::pf8bit, 2, 2, nullptr);
    writer.RowAt(0)[0] = 7;
    throw std::runtime_error("stop");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(target.Width(), 4);
  EXPECT_EQ(target.PixelFormat(), TPixelFormat::pf24bit);
}

}  // namespace
}  // namespace zazav
