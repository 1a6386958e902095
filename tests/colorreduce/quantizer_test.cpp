/*
 * Tests the octree palette builder and palette refinement. BuildOptimizedPalette is compared entry
 * by entry with a plain pointer-tree quantizer over many colour limits and depths. Other tests
 * check that leaves come out in interleaved-bit order, that averages truncate and survive sums
 * beyond 32 bits, that system colours frame the quantized ones, that bad arguments throw
 * GIFException with exact messages, and that every source bitmap ends up in 24 bits. RefinePalette
 * is checked to move each used entry to the rounded mean of the pixels nearest it, while leaving
 * unused entries untouched.
 */
#include "colorreduce/quantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/exceptions.h"
#include "support/pictures.h"

namespace zazav {
namespace {

// Red ramps with x, green with y, and blue sits near 128 with 60 added on the right half. Blue
// noise is tripled to ±36. All three noises come from one generator in the order MakeBitmap visits
// the pixels.
std::unique_ptr<TBitmap> NoisyPhoto(int width, int height, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-12, 12);
  // Clamping before the narrowing cast keeps noise at the ends of the ramps from wrapping, for
  // example 250 + 12 stays 255.
  auto clamp = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  return MakeBitmap(width, height, [&](int x, int y) {
    const int edge = x > width / 2 ? 60 : 0;
    return TRGB{clamp(x * 255 / width + noise(random)), clamp(y * 255 / height + noise(random)),
                clamp(128 + edge + noise(random) * 3)};
  });
}

std::vector<TPaletteEntry> Entries(const HPALETTE& palette) {
  return {palette->Entries().begin(), palette->Entries().end()};
}

// The list is taken by value so that tests can pass braced lists. System colours are off unless
// asked for.
HPALETTE Optimized(std::vector<TBitmap*> list, int colors, int bits, bool system = false) {
  return BuildOptimizedPalette(list, colors, bits, system);
}

// The quantizer as plainly described: pointer tree, fold the deepest newest interior node.
class ReferenceQuantizer {
 public:
  ReferenceQuantizer(int colors, int depth) : colors_(colors), depth_(depth) {}
  // Each pixel is inserted first, then leaves are folded until no more than colors_ remain, so the
  // limit holds after every Add.
  void Add(int r, int g, int b) {
    Insert(root_, 0, r, g, b);
    while (leaves_ > colors_) Fold();
  }
  // Collect walks children 0..7 depth first, so leaves come out in octant order at every level.
  std::vector<TPaletteEntry> Table() {
    std::vector<TPaletteEntry> out;
    Collect(root_.get(), out);
    return out;
  }

 private:
  // The sums are 64-bit, so many pixels of value 255 can be added without overflow.
  struct Node {
    bool leaf = false;
    int64_t hits = 0, r = 0, g = 0, b = 0;
    std::unique_ptr<Node> child[8];
  };
  // A node created at depth_ is a leaf and counts toward leaves_. A new interior node is appended
  // to its level's list, so each list's back is that level's newest interior node.
  void Insert(std::unique_ptr<Node>& slot, int level, int r, int g, int b) {
    if (!slot) {
      slot = std::make_unique<Node>();
      if (level == depth_) {
        slot->leaf = true;
        ++leaves_;
      } else {
        lists_[level].push_back(slot.get());
      }
    }
    if (slot->leaf) {
      ++slot->hits, slot->r += r, slot->g += g, slot->b += b;
      return;
    }
    // At level 0 the bits used are bit 7 of each component, with red weighing 4, green 2 and blue
    // 1. For example, (200, 100, 250) goes to child 5.
    const int s = 7 - level;
    Insert(slot->child[((r >> s) & 1) * 4 + ((g >> s) & 1) * 2 + ((b >> s) & 1)], level + 1, r, g,
           b);
  }
  // The deepest level that still has interior nodes is chosen, never going above level 0. Since no
  // deeper list holds interior nodes, every child of the folded node is a leaf with complete sums.
  // leaves_ drops by children − 1, so a node with three leaf children removes two.
  void Fold() {
    int level = depth_ - 1;
    while (level > 0 && lists_[level].empty()) --level;
    Node* n = lists_[level].back();
    lists_[level].pop_back();
    int count = 0;
    for (auto& c : n->child) {
      if (!c) continue;
      n->hits += c->hits, n->r += c->r, n->g += c->g, n->b += c->b;
      c.reset();
      ++count;
    }
    n->leaf = true;
    leaves_ -= count - 1;
  }
  void Collect(Node* n, std::vector<TPaletteEntry>& out) {
    if (!n) return;
    // Averages truncate. For example, 601 / 3 gives 200.
    if (n->leaf) {
      out.push_back(n->hits ? TPaletteEntry{static_cast<uint8_t>(n->r / n->hits),
                                            static_cast<uint8_t>(n->g / n->hits),
                                            static_cast<uint8_t>(n->b / n->hits), 0}
                            : TPaletteEntry{});
      return;
    }
    for (auto& c : n->child) Collect(c.get(), out);
  }
  int colors_, depth_, leaves_ = 0;
  std::unique_ptr<Node> root_;
  // There is one list per interior level. Depth is at most 8, so interior nodes live on levels
  // 0..7.
  std::vector<Node*> lists_[8];
};

TEST(QuantizerTest, MatchesThePlainTreeOnPhotosForEveryLimitAndDepth) {
  const auto photo = NoisyPhoto(97, 61, 7);
  struct Case {
    int colors, bits;
  };
  for (const Case c : {Case{256, 8}, Case{16, 8}, Case{2, 8}, Case{1, 8}, Case{256, 3}, Case{5, 5},
                       Case{100, 0}, Case{7, 1}, Case{64, 4}}) {
    ReferenceQuantizer reference(c.colors, c.bits);
    for (int y = 0; y < photo->Height(); ++y) {
      const uint8_t* p = photo->ScanLine(y);
      // Scan lines hold blue, green, red, so byte 3x + 2 is red.
      for (int x = 0; x < photo->Width(); ++x) reference.Add(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
    }
    std::vector<TPaletteEntry> expected = reference.Table();
    // The reference yields at most colors_ leaves. The rest is padded with value-initialised
    // entries, matching the black tail of the optimized palette.
    expected.resize(static_cast<size_t>(c.colors));
    for (auto& e : expected) e.peFlags = 0;
    EXPECT_EQ(Entries(Optimized({photo.get()}, c.colors, c.bits)), expected)
        << c.colors << " colours, " << c.bits << " bits";
  }
}

// Depth 8 and 256 leaves hold 100 distinct colours without folding, so each colour is its own
// exact leaf.
TEST(QuantizerTest, HundredColoursComeOutExactInInterleavedBitOrder) {
  std::vector<TRGB> colours;
  std::mt19937 random(3);
  while (colours.size() < 100) {
    const TRGB c{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                 static_cast<uint8_t>(random())};
    // Duplicates are skipped so that the count of distinct colours is exactly 100.
    if (std::none_of(colours.begin(), colours.end(),
                     [&](TRGB o) { return o.r == c.r && o.g == c.g && o.b == c.b; })) {
      colours.push_back(c);
    }
  }
  const auto bitmap = MakeBitmap(10, 10, [&](int x, int y) { return colours[y * 10 + x]; });
  const HPALETTE palette = Optimized({bitmap.get()}, 256, 8);
  ASSERT_EQ(palette->Count(), 256);
  // Builds a 24-bit key taking one red, green and blue bit per level from the top, in the same
  // order as the tree's child index. Sorting by it therefore gives the tree's leaf order. For
  // example, (128, 0, 0) gets the key 4 << 21.
  auto interleaved = [](TRGB c) {
    uint32_t key = 0;
    for (int bit = 7; bit >= 0; --bit) {
      key = key << 3 | ((c.r >> bit) & 1) << 2 | ((c.g >> bit) & 1) << 1 | ((c.b >> bit) & 1);
    }
    return key;
  };
  std::sort(colours.begin(), colours.end(),
            [&](TRGB a, TRGB b) { return interleaved(a) < interleaved(b); });
  for (int i = 0; i < 100; ++i) {
    const TPaletteEntry e = palette->Entry(i);
    EXPECT_EQ(e.peRed, colours[i].r);
    EXPECT_EQ(e.peGreen, colours[i].g);
    EXPECT_EQ(e.peBlue, colours[i].b);
  }
  // After the 100 leaves, the remaining 156 slots are black padding.
  for (int i = 100; i < 256; ++i) EXPECT_EQ(palette->Entry(i), (TPaletteEntry{0, 0, 0, 0}));
}

TEST(QuantizerTest, SmallTreesAverageTheirPixels) {
  // Pixels: (10, 20, 30) and (200, 100, 250) alternate, plus one (201, 0, 201).
  const auto bitmap = MakeBitmap(5, 1, [](int x, int) {
    if (x == 4) return TRGB{201, 0, 201};
    return x % 2 ? TRGB{200, 100, 250} : TRGB{10, 20, 30};
  });
  // One leaf: the average of all five pixels, whether by depth 0 or by a limit of one colour.
  const TPaletteEntry all{static_cast<uint8_t>((10 * 2 + 200 * 2 + 201) / 5),
                          static_cast<uint8_t>((20 * 2 + 100 * 2) / 5),
                          static_cast<uint8_t>((30 * 2 + 250 * 2 + 201) / 5), 0};
  EXPECT_EQ(Optimized({bitmap.get()}, 256, 0)->Entry(0), all);
  EXPECT_EQ(Optimized({bitmap.get()}, 1, 8)->Entry(0), all);
  ASSERT_EQ(Optimized({bitmap.get()}, 1, 8)->Count(), 1);
  // Depth 1: one leaf per octant, in octant order; octant 5 (red and blue high) averages three
  // pixels of two colours.
  const HPALETTE octants = Optimized({bitmap.get()}, 256, 1);
  EXPECT_EQ(octants->Entry(0), (TPaletteEntry{10, 20, 30, 0}));
  // Octant 5 holds (200, 100, 250) twice and (201, 0, 201) once. The sums 601, 200 and 701 divided
  // by 3 truncate to 200, 66 and 233.
  EXPECT_EQ(octants->Entry(1), (TPaletteEntry{200, 66, 233, 0}));
  EXPECT_EQ(octants->Entry(2), (TPaletteEntry{0, 0, 0, 0}));
  // A single colour.
  const auto flat = MakeBitmap(3, 3, [](int, int) { return TRGB{9, 8, 7}; });
  const HPALETTE single = Optimized({flat.get()}, 256, 8);
  EXPECT_EQ(single->Entry(0), (TPaletteEntry{9, 8, 7, 0}));
  // Nine pixels of one colour make one leaf, and the other 255 slots stay black.
  for (int i = 1; i < 256; ++i) EXPECT_EQ(single->Entry(i), TPaletteEntry{});
}

// The test expects that counting each pixel two or three times changes neither the folds nor the
// truncated averages.
TEST(QuantizerTest, RepeatedImagesGiveTheSamePalette) {
  const auto photo = NoisyPhoto(120, 90, 11);
  const auto once = Entries(Optimized({photo.get()}, 256, 8));
  EXPECT_EQ(Entries(Optimized({photo.get(), photo.get()}, 256, 8)), once);
  EXPECT_EQ(Entries(Optimized({photo.get(), photo.get(), photo.get()}, 256, 8)), once);
}

TEST(QuantizerTest, WideSumsKeepAveragesOfHugeLeaves) {
  TColorQuantizer quantizer(256, 8);
  // 9,000,000 × 255 is about 2.3 × 10⁹, which is past the largest 32-bit signed value, in a single
  // leaf.
  for (int i = 0; i < 9'000'000; ++i) quantizer.AddColor(255, 254, 253);
  std::array<TRGBQuad, 256> table{};
  ASSERT_EQ(quantizer.FillColorTable(table), 1);
  // TRGBQuad is stored blue, green, red, so {253, 254, 255} is red 255.
  EXPECT_EQ(table[0], (TRGBQuad{253, 254, 255, 0}));
}

TEST(QuantizerTest, ImagesOfMoreThanTwoToThe24PixelsKeepExactAverages) {
  // One leaf (6 bits) gathers all 4112 x 4100 pixels: red 255 throughout sums past 2^32, the
  // rows are wide enough that the image is not a whole number of rows per 2^24 pixels.
  const int width = 4112, height = 4100;
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      // Byte 0 is blue, alternating 253 and 255 across the even width (mean 254). Green is 255 in
      // the upper half and 252 in the lower half (mean 253.5, truncated to 253). Values 252..255
      // share their top 6 bits, so depth 6 gives one leaf. The leaf holds 16,859,200 pixels, and
      // the red sum is 4,299,096,000.
      row[3 * x] = x % 2 ? 255 : 253, row[3 * x + 1] = y < height / 2 ? 255 : 252,
              row[3 * x + 2] = 255;
    }
  }
  const HPALETTE palette = Optimized({&bitmap}, 256, 6);
  EXPECT_EQ(palette->Entry(0), (TPaletteEntry{255, 253, 254, 0}));
  EXPECT_EQ(palette->Entry(1), TPaletteEntry{});
}

// x·12 + 1 gives 20 reds and y·20 gives 10 greens, so there are 200 distinct colours.
TEST(QuantizerTest, SystemColoursFrameTheQuantizedOnes) {
  const auto bitmap = MakeBitmap(20, 10, [](int x, int y) {
    return TRGB{uint8_t(x * 12 + 1), uint8_t(y * 20), 77};
  });
  const HPALETTE palette = Optimized({bitmap.get()}, 16, 8, true);
  ASSERT_EQ(palette->Count(), 256);
  const auto& system = DefaultPaletteColors();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(palette->Entry(i), system[i]);
    EXPECT_EQ(palette->Entry(246 + i), system[10 + i]);
  }
  // All 200 colours are kept (the limit is 236 whatever was asked), from slot 10 on.
  EXPECT_EQ(palette->Entry(10), (TPaletteEntry{1, 0, 77, 0}));
  EXPECT_NE(palette->Entry(209), TPaletteEntry{});
  EXPECT_EQ(palette->Entry(210), (TPaletteEntry{0, 0, 0, 0}));
  // Building the palette leaves an already 24-bit source in its format.
  EXPECT_EQ(bitmap->PixelFormat(), TPixelFormat::pf24bit);
}

TEST(QuantizerTest, BadArgumentsFailCleanly) {
  const auto bitmap = MakeBitmap(2, 2, [](int, int) { return TRGB{1, 2, 3}; });
  struct Case {
    std::vector<TBitmap*> list;
    int colors, bits;
    const char* message;
  };
  const Case cases[] = {
      {{}, 256, 8, "Invalid bitmap list"},
      {{bitmap.get(), nullptr}, 256, 8, "Invalid bitmap list"},
      {{bitmap.get()}, 0, 8, "Invalid color count"},
      {{bitmap.get()}, 257, 8, "Invalid color count"},
      {{bitmap.get()}, 256, -1, "Invalid color bits"},
      {{bitmap.get()}, 256, 9, "Invalid color bits"},
  };
  // Each case must throw GIFException carrying exactly the expected message. ADD_FAILURE records
  // any case that returns normally.
  for (const Case& c : cases) {
    try {
      Optimized(c.list, c.colors, c.bits);
      ADD_FAILURE() << c.message;
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Building a palette converts each source bitmap to 24 bits in place, even an empty one.
TEST(QuantizerTest, SourcesWithoutPixelsGiveBlackAndEveryBitmapEndsIn24Bits) {
  TBitmap empty;
  TBitmap indexed(4, 4, TPixelFormat::pf8bit);
  indexed.ScanLine(1)[1] = 200;
  const HPALETTE palette = Optimized({&empty, &indexed}, 16, 8);
  ASSERT_EQ(palette->Count(), 16);
  EXPECT_EQ(empty.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(indexed.PixelFormat(), TPixelFormat::pf24bit);
  TBitmap nothing;
  // A bitmap without pixels still yields the requested count of entries, all black.
  const HPALETTE black = BuildBitmapPalette(nothing, 4, 8, false);
  ASSERT_EQ(black->Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(black->Entry(i), TPaletteEntry{});
}

TEST(QuantizerTest, RefinementMovesColoursToTheMeansOfTheirPixels) {
  // Two clusters of greyish pixels, (10..13) and (200..203); the start palette sits off both,
  // and a third colour far from every pixel.
  TBitmap bitmap(8, 8, TPixelFormat::pf24bit);
  for (int y = 0; y < 8; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < 8; ++x) {
      // Rows 0–1 hold 200..203 (16 pixels) and rows 2–7 hold 10..13 (48 pixels). Each cluster's
      // mean is its base + 1.5.
      const uint8_t v = static_cast<uint8_t>((y < 2 ? 200 : 10) + x % 4);
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
    }
  }
  // 60 is nearer the dark cluster and 150 nearer the light one. Flags of 4 check that refinement
  // keeps each entry's flags.
  const std::vector<TPaletteEntry> start = {{60, 60, 60, 4}, {150, 150, 150, 4}, {0, 0, 255, 4}};
  const HPALETTE palette = CreatePaletteFromEntries(start);
  struct Case {
    int passes;
    std::vector<TPaletteEntry> want;
  } cases[] = {
      {0, start},
      // Means 11.5 and 201.5, rounded half up; the unused colour keeps its value and flags.
      {1, {{12, 12, 12, 4}, {202, 202, 202, 4}, {0, 0, 255, 4}}},
      {5, {{12, 12, 12, 4}, {202, 202, 202, 4}, {0, 0, 255, 4}}},
  };
  for (const Case& c : cases) {
    // Zero passes return the start palette unchanged. After one pass the means are already fixed
    // points, so five passes give the same result.
    const HPALETTE refined = RefinePalette(bitmap, palette, c.passes);
    ASSERT_EQ(PaletteEntryCount(refined), 3);
    std::vector<TPaletteEntry> got(3);
    GetPaletteEntries(refined, 0, 3, got.data());
    EXPECT_EQ(got, c.want) << c.passes;
  }
  // A colour between the clusters, nearer the dark one, moves there in the first pass and leaves
  // the light cluster to the other colour.
  const HPALETTE between =
      CreatePaletteFromEntries(std::vector<TPaletteEntry>{{90, 90, 90, 0}, {255, 255, 255, 0}});
  std::vector<TPaletteEntry> got(2);
  // 90 is about 78 from the dark cluster and at least 110 from the light one. 255 is about 52 from
  // the light cluster, so each entry ends on one cluster.
  GetPaletteEntries(RefinePalette(bitmap, between, 3), 0, 2, got.data());
  EXPECT_EQ(got, (std::vector<TPaletteEntry>{{12, 12, 12, 0}, {202, 202, 202, 0}}));
}

}  // namespace
}  // namespace zazav
