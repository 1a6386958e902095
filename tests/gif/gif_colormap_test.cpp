/*
 * Tests the colour table through CountedMap, a subclass that supplies fixed use counts to the sort
 * and records the remap table, change notifications and warnings it receives. The tests cover
 * capacity growth and the 256-entry limit, index bit widths and padded table output, and search
 * direction before and after sorting. They also cover the order quicksort gives equal counts,
 * out-of-range lookups, and palette import and export. The last tests sort a frame's local table
 * and the image's screen table, where pixels and the transparent index must follow their colours.
 */
#include <gtest/gtest.h>

#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "gif_model_helpers.h"
#include "platform/exceptions.h"

namespace zazav {
namespace {

using testing::WarningLog;

// A map whose pixels are given as use counts; records what the sort does.
class CountedMap : public TGIFColorMap {
 public:
  // Entry k gets red byte k so Order() can recover each entry's old index after sorting. The
  // counter is reset after the appends so tests count only notifications from later calls.
  explicit CountedMap(std::vector<int> counts) : counts_(std::move(counts)) {
    for (size_t k = 0; k < counts_.size(); ++k) AppendColor(RGBColor(uint8_t(k), 0, 0));
    notifications = 0;
  }
  bool SortByUse() override { return ReorderByUse(); }
  void ReportWarning(int, const std::string& message) override { warnings.push_back(message); }
  // Feeds the sort its counts: entry k is reported as used counts_[k] times.
  void CountUsage(TUsageTable& usage) override {
    for (size_t k = 0; k < counts_.size(); ++k) usage[k].Count = counts_[k];
  }
  // Keeps a copy of the old-to-new index table so tests can check remap[old] == new.
  void RemapPixels(const TRemapTable& table) override {
    remapped = true;
    remap = table;
  }
  void EntriesChanged() override { ++notifications; }
  // Old index of each entry, read back from its red byte.
  std::vector<int> Order() const {
    std::vector<int> order;
    for (int k = 0; k < Count(); ++k) order.push_back(Entry(k).Red);
    return order;
  }

  int notifications = 0;
  bool remapped = false;
  TRemapTable remap{};
  std::vector<std::string> warnings;

 private:
  std::vector<int> counts_;
};

// Capacity starts at 0, becomes 16 on the first append, stays 16 up to 16 entries and doubles to
// 32 on the 17th. A 257th append throws and leaves Count at 256.
TEST(ColorMap, GrowsInStepsAndOverflowsAt257) {
  CountedMap map({});
  EXPECT_EQ(map.Capacity(), 0);
  map.AppendColor(1);
  EXPECT_EQ(map.Capacity(), 16);
  for (int k = 1; k < 16; ++k) map.AppendColor(TColor(k));
  EXPECT_EQ(map.Capacity(), 16);
  map.AppendColor(99);
  EXPECT_EQ(map.Capacity(), 32);
  while (map.Count() < 256) map.AppendColor(TColor(map.Count()));
  EXPECT_EQ(map.Capacity(), 256);
  // The inner try checks the message and rethrows, so EXPECT_THROW still sees the GIFException
  // type.
  EXPECT_THROW(
      {
        try {
          map.AppendColor(0);
        } catch (const GIFException& e) {
          EXPECT_STREQ(e.what(), "Color table overflow");
          throw;
        }
      },
      GIFException);
  EXPECT_EQ(map.Count(), 256);
}

TEST(ColorMap, IndexBitsAndWriteTablePadding) {
  struct Case {
    int colors, bits;
    size_t bytes;
  } cases[] = {{0, 0, 0}, {1, 1, 6}, {2, 1, 6}, {3, 2, 12}, {5, 3, 24}, {17, 5, 96}, {129, 8, 768}};
  for (const Case& c : cases) {
    CountedMap map(std::vector<int>(size_t(c.colors), 1));
    EXPECT_EQ(map.IndexBits(), c.bits) << c.colors;
    TMemoryStream stream;
    map.WriteTable(stream);
    ASSERT_EQ(stream.Bytes().size(), c.bytes) << c.colors;
    for (size_t i = size_t(c.colors) * 3; i < c.bytes; ++i) EXPECT_EQ(stream.Bytes()[i], 0);
  }
}

TEST(ColorMap, FindColorDirectionFollowsSorted) {
  // Decreasing counts: sorting moves nothing and only sets Sorted.
  CountedMap map({8, 7, 6, 5, 4, 3, 2, 1});
  CountedMap withDuplicate({});
  for (int k = 0; k < 8; ++k)
    withDuplicate.AppendColor(k == 2 || k == 7 ? 0x123456 : TColor(k + 1));
  // Assign copies the entries, including the duplicate at 2 and 7, but map keeps its own counts 8
  // down to 1, which already decrease.
  map.Assign(&withDuplicate);
  EXPECT_EQ(map.FindColor(0xFF123456), 7);  // top byte ignored; searched from the last entry
  EXPECT_TRUE(map.SortByUse());
  EXPECT_FALSE(map.remapped);
  // Once Sorted is set, the search runs from the front, so the first copy at index 2 is found.
  EXPECT_EQ(map.FindColor(0x123456), 2);
  EXPECT_EQ(map.FindColor(0x654321), -1);
  EXPECT_THROW(map.RemoveColor(8), GIFException);
  // Removing entry 2 clears Sorted, so the search runs from the end again and finds the other
  // copy, which has moved from 7 to 6.
  map.RemoveColor(2);
  EXPECT_FALSE(map.Sorted());
  EXPECT_EQ(map.FindColor(0x123456), 6);
}

TEST(ColorMap, QuicksortOrderOfEqualCounts) {
  // Equal counts come out in reverse of their old order. For example, {10, 3, 3, 1} gives old
  // indexes 0, 2, 1, 3.
  struct Case {
    std::vector<int> counts, order;
  } cases[] = {
      {{5, 5}, {1, 0}},
      {{10, 3, 3, 1}, {0, 2, 1, 3}},
      {{7, 7, 7}, {2, 1, 0}},
      {{1, 2, 3, 4}, {3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    CountedMap map(c.counts);
    EXPECT_TRUE(map.SortByUse());
    EXPECT_TRUE(map.Sorted());
    EXPECT_EQ(map.Order(), c.order);
    EXPECT_TRUE(map.remapped);
    // For order {0, 2, 1, 3}, remap[2] must be 1 and remap[1] must be 2.
    for (size_t k = 0; k < c.order.size(); ++k) EXPECT_EQ(map.remap[size_t(c.order[k])], k);
    // A sort that moves entries raises exactly one change notification.
    EXPECT_EQ(map.notifications, 1);
  }
}

TEST(ColorMap, ReorderEdgeCases) {
  // A single entry is not sorted: the call returns false and Sorted stays false.
  CountedMap one({9});
  EXPECT_FALSE(one.SortByUse());
  EXPECT_FALSE(one.Sorted());

  // Counts that already decrease return true and set Sorted, with no remap and no notification.
  CountedMap inOrder({9, 5, 2});
  EXPECT_TRUE(inOrder.SortByUse());
  EXPECT_TRUE(inOrder.Sorted());
  EXPECT_FALSE(inOrder.remapped);
  EXPECT_EQ(inOrder.notifications, 0);

  // Zero-count entries are dropped, leaving old indexes 1 and 3, while capacity stays at 16.
  CountedMap unused({0, 4, 0, 2});
  EXPECT_TRUE(unused.SortByUse());
  EXPECT_EQ(unused.Order(), (std::vector<int>{1, 3}));
  EXPECT_EQ(unused.Capacity(), 16);

  // Any later append clears Sorted.
  inOrder.AppendColor(0);
  EXPECT_FALSE(inOrder.Sorted());
}

// An index past Count logs one warning and returns entry 0. An empty table throws instead.
TEST(ColorMap, ColorAtOutOfRangeWarnsThenUsesEntryZero) {
  CountedMap map({1, 1, 1});
  EXPECT_EQ(map.ColorAt(1), RGBColor(1, 0, 0));
  EXPECT_EQ(map.ColorAt(5), RGBColor(0, 0, 0));
  EXPECT_EQ(map.warnings, (std::vector<std::string>{"Invalid color index"}));
  CountedMap empty({});
  EXPECT_THROW(
      {
        try {
          empty.ColorAt(0);
        } catch (const GIFException& e) {
          EXPECT_STREQ(e.what(), "Color table is empty");
          throw;
        }
      },
      GIFException);
  // The warning is logged before the throw, so the empty map holds exactly one.
  EXPECT_EQ(empty.warnings.size(), 1u);
}

TEST(ColorMap, PaletteImportAndExport) {
  CountedMap map({});
  // An empty map exports a null handle, and a null palette loads nothing without a notification.
  EXPECT_EQ(map.CreatePaletteHandle(), nullptr);
  map.LoadFromPalette(nullptr);
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.notifications, 0);

  const TPaletteEntry entries[] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  // Loading three entries notifies once. Exported entries carry the PC_NOCOLLAPSE flag.
  map.LoadFromPalette(CreatePaletteFromEntries(entries));
  EXPECT_EQ(map.Count(), 3);
  EXPECT_EQ(map.notifications, 1);
  EXPECT_EQ(map.ColorAt(2), RGBColor(7, 8, 9));
  HPALETTE palette = map.CreatePaletteHandle();
  ASSERT_EQ(PaletteEntryCount(palette), 3);
  EXPECT_EQ(palette->Entry(1), (TPaletteEntry{4, 5, 6, PC_NOCOLLAPSE}));

  const TRGBQuad quads[] = {{10, 20, 30, 0}};
  // RGB quads store blue first, so the quad {10, 20, 30} becomes red 30, green 20, blue 10.
  map.LoadFromRGBQuads(quads, 1);
  EXPECT_EQ(map.Entry(0), (TGIFColor{30, 20, 10}));

  TMemoryStream stream(std::vector<uint8_t>{1, 2, 3, 4, 5});
  // Two entries need 6 bytes but only 5 are present. The read throws and leaves the map empty.
  EXPECT_THROW(map.ReadTable(stream, 2), GIFException);
  EXPECT_EQ(map.Count(), 0);
}

// Pixels of a frame follow their colours, unused colours go, and the transparent index follows
// its colour.
TEST(ColorMap, LocalSortRemapsPixelsAndTransparentIndex) {
  TGIFImage image;
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetPlacement(0, 0, 4, 1);
  for (int k = 0; k < 4; ++k) frame->LocalColorMap().AppendColor(RGBColor(uint8_t(10 * k), 0, 0));
  const uint8_t pixels[] = {2, 1, 1, 2};  // colours 0 and 3 unused; 1 and 2 used twice
  // The sort counts uses from these pixels: colours 1 and 2 get count 2, while colours 0 and 3 get
  // 0.
  std::copy(pixels, pixels + 4, frame->PixelData());
  auto gce = std::make_unique<TGIFGraphicControlExtension>(frame.get());
  gce->SetTransparentColorFlag(true);
  gce->SetTransparentColorIndex(1);
  frame->Extensions().Append(std::move(gce));

  EXPECT_TRUE(frame->LocalColorMap().SortByUse());
  ASSERT_EQ(frame->LocalColorMap().Count(), 2);
  // counts 0, 2, 2, 0 sort to old indexes 2, 1 (then 0, 3 dropped)
  EXPECT_EQ(frame->LocalColorMap().ColorAt(0), RGBColor(20, 0, 0));
  EXPECT_EQ(frame->LocalColorMap().ColorAt(1), RGBColor(10, 0, 0));
  EXPECT_EQ(std::vector<uint8_t>(frame->PixelData(), frame->PixelData() + 4),
            (std::vector<uint8_t>{0, 1, 1, 0}));
  // Old colour 1 (red 10) lands at new index 1, so the transparent index keeps the value 1 and
  // still names that colour.
  EXPECT_EQ(frame->ControlExtension()->TransparentColorIndex(), 1);
  EXPECT_EQ(frame->LocalColorMap().ColorAt(frame->ControlExtension()->TransparentColorIndex()),
            RGBColor(10, 0, 0));
}

TEST(ColorMap, GlobalSortCountsOnlyFramesThatUseIt) {
  TGIFImage image;
  // A screen table cannot be sorted while the image has no frames.
  EXPECT_FALSE(image.ScreenColorMap().SortByUse());  // no frames
  image.ScreenColorMap().AppendColor(1);
  image.ScreenColorMap().AppendColor(2);
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetPlacement(0, 0, 2, 1);
  frame->LocalColorMap().AppendColor(5);
  frame->LocalColorMap().AppendColor(6);
  image.AddFrame(std::move(frame));
  // The only frame has its own local table, so no pixel uses the screen table. Both screen entries
  // count zero and are dropped.
  EXPECT_TRUE(image.ScreenColorMap().SortByUse());
  EXPECT_EQ(image.ScreenColorMap().Count(), 0);
}

}  // namespace
}  // namespace zazav
