/*
 * Tests the error-diffusion ditherers. Each takes 24-bit colours one pixel or one row at a time,
 * asks a TColorLookup for the nearest entry, and spreads the difference to unvisited neighbours by
 * a weighted kernel. Even rows are walked left to right and odd rows right to left, and NextRow
 * must be called between rows. Recording lookups expose the corrected colour asked for at each
 * pixel, so kernel weights, rounding, clamping, strength scaling and skipped columns are checked
 * by number. The pixel walk, row walk, DitherRowPair, DitherRowGroup and the Floyd–Steinberg walk
 * must all yield identical indices.
 */
#include "colorreduce/dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace zazav {
namespace {

// Answers with the input colour itself (no error) except for one colour, which it maps to black;
// records every colour it is asked for.
class RecordingLookup final : public TColorLookup {
 public:
  // colorCount_ is set because a lookup without colours gets index 0 for every pixel, as a later
  // test checks.
  explicit RecordingLookup(int blackenValue) : TColorLookup(nullptr), blacken_(blackenValue) {
    colorCount_ = 256;
  }
  uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                       uint8_t& outBlue) override {
    asked.push_back(red);
    // Only the first request for blacken_ turns black, so exactly one pixel carries an error,
    // equal to its full value. Every other request is echoed back with no error.
    const bool black = red == blacken_ && !used_;
    used_ = used_ || black;
    outRed = black ? 0 : red, outGreen = black ? 0 : green, outBlue = black ? 0 : blue;
    // Returning the red output as the index makes a row's dest bytes hold colour values rather
    // than palette positions.
    return outRed;
  }
  std::vector<int> asked;

 private:
  int blacken_;
  bool used_ = false;
};

// Expected diffusion table for one ditherer kind; sum is the divisor the weights share.
struct Kernel {
  TDitherKind kind;
  int sum;
  // (row below, offset in the scan direction) → weight
  std::map<std::pair<int, int>, int> weights;
};

const Kernel kKernels[] = {
    {TDitherKind::dkFloydSteinberg, 16, {{{0, 1}, 7}, {{1, -1}, 3}, {{1, 0}, 5}, {{1, 1}, 1}}},
    {TDitherKind::dkStucki,
     42,
     {{{0, 1}, 8},
      {{0, 2}, 4},
      {{1, -2}, 2},
      {{1, -1}, 4},
      {{1, 0}, 8},
      {{1, 1}, 4},
      {{1, 2}, 2},
      {{2, -2}, 1},
      {{2, -1}, 2},
      {{2, 0}, 4},
      {{2, 1}, 2},
      {{2, 2}, 1}}},
    {TDitherKind::dkSierra,
     32,
     {{{0, 1}, 5},
      {{0, 2}, 3},
      {{1, -2}, 2},
      {{1, -1}, 4},
      {{1, 0}, 5},
      {{1, 1}, 4},
      {{1, 2}, 2},
      {{2, -1}, 2},
      {{2, 0}, 3},
      {{2, 1}, 2}}},
    {TDitherKind::dkJaJuNi,
     48,
     {{{0, 1}, 7},
      {{0, 2}, 5},
      {{1, -2}, 3},
      {{1, -1}, 5},
      {{1, 0}, 7},
      {{1, 1}, 5},
      {{1, 2}, 3},
      {{2, -2}, 1},
      {{2, -1}, 3},
      {{2, 0}, 5},
      {{2, 1}, 3},
      {{2, 2}, 1}}},
    {TDitherKind::dkSteveArche,
     200,
     {{{0, 2}, 32},
      {{1, -3}, 12},
      {{1, -1}, 26},
      {{1, 1}, 30},
      {{1, 3}, 16},
      {{2, -2}, 12},
      {{2, 0}, 26},
      {{2, 2}, 12},
      {{3, -3}, 5},
      {{3, -1}, 12},
      {{3, 1}, 12},
      {{3, 3}, 5}}},
    {TDitherKind::dkBurkes,
     32,
     {{{0, 1}, 8}, {{0, 2}, 4}, {{1, -2}, 2}, {{1, -1}, 4}, {{1, 0}, 8}, {{1, 1}, 4}, {{1, 2}, 2}}},
};

// One pixel with error sum × k, all others exactly in the palette: every other pixel's corrected
// value is then weight × k, which reveals the kernel where it lands -- mirrored on rows walked
// right to left, and in the right columns. Pixel by pixel and a row at a time alike (production
// dithers whole rows).
TEST(DitherTest, EveryKernelSpreadsItsWeightsInTheScanDirection) {
  constexpr int kWidth = 9, kColumn = 4;
  for (const Kernel& kernel : kKernels) {
    int total = 0;
    for (const auto& [where, weight] : kernel.weights) total += weight;
    EXPECT_EQ(total, kernel.sum);
    // k is the largest multiple keeping sum × k within a byte. Floyd–Steinberg gets k = 15 and
    // value 240, so its right neighbour is asked for 7 × 15 = 105 exactly, with no rounding.
    const int k = 255 / kernel.sum;
    const int value = kernel.sum * k;
    for (const bool byRow : {false, true}) {
      SCOPED_TRACE(byRow ? "by row" : "by pixel");
      // The source pixel sits on row 0, scanned rightwards, or on row 1, scanned leftwards, so
      // mirroring is checked both ways.
      for (const int sourceRow : {0, 1}) {
        RecordingLookup lookup(value);
        const auto ditherer = CreateDitherer(kernel.kind, kWidth, lookup);
        // Height sourceRow + 4 leaves room for the deepest kernel, which reaches three rows below.
        const int height = sourceRow + 4;
        std::vector<std::vector<int>> corrected(height, std::vector<int>(kWidth, -1));
        for (int row = 0; row < height; ++row) {
          // Each row must start at column 0 on even rows and at the last column on odd rows.
          EXPECT_EQ(ditherer->CurrentColumn(), row % 2 ? kWidth - 1 : 0);
          if (byRow) {
            std::vector<uint8_t> source(3 * kWidth, 0), dest(kWidth);
            if (row == sourceRow) std::fill_n(&source[3 * kColumn], 3, static_cast<uint8_t>(value));
            const size_t before = lookup.asked.size();
            ditherer->DitherRow(source.data(), dest.data());
            // A row call asks the lookup once per pixel in scan order, so recorded values are
            // placed back by column, reversed on odd rows.
            ASSERT_EQ(lookup.asked.size(), before + kWidth);
            for (int i = 0; i < kWidth; ++i) {
              corrected[row][row % 2 ? kWidth - 1 - i : i] = lookup.asked[before + i];
            }
          }
          while (ditherer->CurrentColumn() >= 0 && ditherer->CurrentColumn() < kWidth) {
            const int column = ditherer->CurrentColumn();
            const uint8_t v = row == sourceRow && column == kColumn ? value : 0;
            uint8_t r, g, b;
            ditherer->DitherPixel(v, v, v, r, g, b);
            corrected[row][column] = lookup.asked.back();
          }
          ditherer->NextRow();
        }
        const int direction = sourceRow % 2 ? -1 : 1;
        int seen = 0;
        for (int row = 0; row < height; ++row) {
          for (int column = 0; column < kWidth; ++column) {
            if (row == sourceRow && column == kColumn) continue;
            // Column offsets are measured along the scan direction: on row 1, a pixel to the left
            // of the source has offset +1.
            const auto it = kernel.weights.find({row - sourceRow, (column - kColumn) * direction});
            const int expected = it == kernel.weights.end() ? 0 : it->second * k;
            EXPECT_EQ(corrected[row][column], expected)
                << "kind " << int(kernel.kind) << " source row " << sourceRow << " at " << row
                << "," << column;
            seen += corrected[row][column];
          }
        }
        // The corrected values must add up to the whole error, so no weight is lost or counted
        // twice.
        EXPECT_EQ(seen, kernel.sum * k);
      }
    }
  }
}

TEST(DitherTest, FloydSteinbergOnTwoByTwoGreyWithBlackAndWhite) {
  TMonochromeLookup lookup;
  TFloydSteinbergDitherer ditherer(2, lookup);
  uint8_t r, g, b;
  EXPECT_EQ(ditherer.DitherPixel(128, 128, 128, r, g, b), 1);  // white, error −127
  EXPECT_EQ(r, 255);
  EXPECT_EQ(ditherer.DitherPixel(128, 128, 128, r, g, b), 0);  // 128 − 55 = 73: black
  ditherer.NextRow();
  EXPECT_EQ(ditherer.CurrentColumn(), 1);
  EXPECT_EQ(ditherer.ScanStep(), -1);
  // Column 1 gathers (−127 + 5 × 73 + 8) ÷ 16 = 15: 143, white; column 0 then gets
  // ((−127·5 + 73·3) + 7·(−112) + 8) ÷ 16 = −74: 54, black.
  EXPECT_EQ(ditherer.DitherPixel(128, 128, 128, r, g, b), 1);
  EXPECT_EQ(ditherer.DitherPixel(128, 128, 128, r, g, b), 0);
}

TEST(DitherTest, OneColumnPassesFiveSixteenthsStraightDown) {
  RecordingLookup lookup(160);
  TFloydSteinbergDitherer ditherer(1, lookup);
  uint8_t r, g, b;
  ditherer.DitherPixel(160, 160, 160, r, g, b);  // error 160
  ditherer.NextRow();
  ditherer.DitherPixel(0, 0, 0, r, g, b);
  // A single column has no sideways neighbours, so only the weight-5 share below lands: (5 × 160 +
  // 8) / 16 = 50, where the + 8 rounds to nearest.
  EXPECT_EQ(lookup.asked.back(), (5 * 160 + 8) / 16);
}

TEST(DitherTest, CorrectedValuesAreClampedAndTheErrorTakenFromTheClampedValue) {
  // 127 is black (error +127); 250 + 56 is clamped to 255, white, error 0; so the next pixel
  // gathers nothing.
  class BlackWhite final : public TColorLookup {
   public:
    BlackWhite() : TColorLookup(nullptr) { colorCount_ = 2; }
    uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& o1, uint8_t& o2,
                         uint8_t& o3) override {
      asked.push_back(red);
      return TMonochromeLookup::Nearest(red, green, blue, o1, o2, o3);
    }
    std::vector<int> asked;
  } lookup;
  TFloydSteinbergDitherer ditherer(3, lookup);
  uint8_t r, g, b;
  ditherer.DitherPixel(127, 127, 127, r, g, b);
  ditherer.DitherPixel(250, 250, 250, r, g, b);
  ditherer.DitherPixel(0, 0, 0, r, g, b);
  EXPECT_EQ(lookup.asked, (std::vector<int>{127, 255, 0}));
}

TEST(DitherTest, RowsAndPixelsGiveTheSameIndicesAndColumnsLandInPlace) {
  std::mt19937 random(5);
  std::vector<TPaletteEntry> entries(40);
  for (auto& e : entries) {
    e = {uint8_t(random()), uint8_t(random()), uint8_t(random()), 0};
  }
  const HPALETTE palette = CreatePaletteFromEntries(entries);
  constexpr int kWidth = 13, kHeight = 6;
  std::vector<uint8_t> image(3 * kWidth * kHeight);
  for (auto& v : image) v = static_cast<uint8_t>(random());
  // Kinds 0 to 6 are all built. Row and pixel walks must agree for each of them, over rows of
  // alternating direction.
  for (int kind = 0; kind <= 6; ++kind) {
    TSlowColorLookup fast(palette);
    const auto byRow = CreateDitherer(static_cast<TDitherKind>(kind), kWidth, fast);
    const auto byPixel = CreateDitherer(static_cast<TDitherKind>(kind), kWidth, fast);
    for (int row = 0; row < kHeight; ++row) {
      const uint8_t* source = &image[3 * kWidth * row];
      uint8_t rowOut[kWidth], pixelOut[kWidth];
      byRow->DitherRow(source, rowOut);
      while (byPixel->CurrentColumn() >= 0 && byPixel->CurrentColumn() < kWidth) {
        const int c = byPixel->CurrentColumn();
        uint8_t r, g, b;
        // Source bytes are stored blue, green, red, so bytes 2, 1 and 0 are passed as red, green
        // and blue.
        pixelOut[c] =
            byPixel->DitherPixel(source[3 * c + 2], source[3 * c + 1], source[3 * c], r, g, b);
        if (kind == 0) {  // no diffusion: each column's own nearest entry
          EXPECT_EQ(pixelOut[c],
                    GetNearestPaletteIndex(
                        palette, RGBColor(source[3 * c + 2], source[3 * c + 1], source[3 * c])));
        }
      }
      EXPECT_EQ(std::vector<uint8_t>(rowOut, rowOut + kWidth),
                std::vector<uint8_t>(pixelOut, pixelOut + kWidth))
          << "kind " << kind << " row " << row;
      byRow->NextRow();
      byPixel->NextRow();
    }
  }
  // Kind 7 yields no ditherer.
  EXPECT_EQ(CreateDitherer(static_cast<TDitherKind>(7), 4, *std::make_unique<TGrayScaleLookup>()),
            nullptr);
  // A lookup without colours gives index 0 to every pixel, walked alone or beside another row.
  TSlowColorLookup none(nullptr), some(palette);
  TFloydSteinbergDitherer empty(kWidth, none), full(kWidth, some), reference(kWidth, some);
  uint8_t emptyOut[kWidth], fullOut[kWidth], referenceOut[kWidth];
  empty.DitherRow(image.data(), emptyOut);
  EXPECT_EQ(std::count(emptyOut, emptyOut + kWidth, 0), kWidth);
  empty.NextRow();
  // Pre-filling with 7 makes the check below prove that DitherRowPair really wrote index 0 for
  // each pixel of the colourless ditherer.
  std::fill_n(emptyOut, kWidth, 7);
  DitherRowPair(empty, image.data(), emptyOut, full, image.data(), fullOut);
  reference.DitherRow(image.data(), referenceOut);
  EXPECT_EQ(std::count(emptyOut, emptyOut + kWidth, 0), kWidth);
  // The coloured partner must match a ditherer walked alone, even though the two members of the
  // pair are on rows of opposite direction.
  EXPECT_TRUE(std::equal(fullOut, fullOut + kWidth, referenceOut));
}

TEST(DitherTest, FloydSteinbergStrengthScalesTheErrorAlikeOnEveryPath) {
  std::mt19937 random(9);
  std::vector<TPaletteEntry> entries(12);
  for (auto& e : entries) e = {uint8_t(random()), uint8_t(random()), uint8_t(random()), 0};
  const HPALETTE palette = CreatePaletteFromEntries(entries);
  constexpr int kWidth = 37, kHeight = 9;
  std::vector<uint8_t> image(3 * kWidth * kHeight);
  for (auto& v : image) v = static_cast<uint8_t>(random());
  TSlowColorLookup lookup(palette);
  // Every strength here is below kFullDitherStrength. At 0, the output must also equal that of a
  // plain TDitherEngine, which does no diffusion.
  for (const int strength : {0, 1, 23, 40, kFullDitherStrength - 1}) {
    TFloydSteinbergDitherer byRow(kWidth, lookup), byPixel(kWidth, lookup), nearest(kWidth, lookup);
    TFloydSteinbergDitherer side(kWidth, lookup), beside(kWidth, lookup);
    byRow.SetStrength(strength);
    byPixel.SetStrength(strength);
    side.SetStrength(strength);
    beside.SetStrength(strength);
    nearest.SetStrength(0);
    TDitherEngine none(kWidth, lookup);
    for (int row = 0; row < kHeight; ++row) {
      const uint8_t* source = &image[3 * kWidth * row];
      uint8_t rowOut[kWidth], pixelOut[kWidth], sideOut[kWidth], besideOut[kWidth], noneOut[kWidth];
      byRow.DitherRow(source, rowOut);
      DitherRowPair(side, source, sideOut, beside, source, besideOut);
      none.DitherRow(source, noneOut);
      while (byPixel.CurrentColumn() >= 0 && byPixel.CurrentColumn() < kWidth) {
        const int c = byPixel.CurrentColumn();
        uint8_t r, g, b;
        pixelOut[c] =
            byPixel.DitherPixel(source[3 * c + 2], source[3 * c + 1], source[3 * c], r, g, b);
      }
      const std::vector<uint8_t> rowIndices(rowOut, rowOut + kWidth);
      EXPECT_EQ(rowIndices, std::vector<uint8_t>(pixelOut, pixelOut + kWidth)) << strength;
      EXPECT_EQ(rowIndices, std::vector<uint8_t>(sideOut, sideOut + kWidth)) << strength;
      EXPECT_EQ(rowIndices, std::vector<uint8_t>(besideOut, besideOut + kWidth)) << strength;
      if (strength == 0) {
        EXPECT_EQ(rowIndices, std::vector<uint8_t>(noneOut, noneOut + kWidth));
      }
      // All ditherers advance together so their scan directions stay in step with the shared
      // source rows.
      for (TDitherEngine* d :
           {static_cast<TDitherEngine*>(&byRow), static_cast<TDitherEngine*>(&byPixel),
            static_cast<TDitherEngine*>(&side), static_cast<TDitherEngine*>(&beside), &none}) {
        d->NextRow();
      }
    }
  }
  // Black and white: grey 100 becomes black and passes its error on.
  const HPALETTE bw =
      CreatePaletteFromEntries(std::vector<TPaletteEntry>{{0, 0, 0, 0}, {255, 255, 255, 0}});
  TSlowColorLookup bwLookup(bw);
  for (const auto& [strength, secondIndex] : {std::pair{1, 0}, std::pair{64, 1}}) {
    TFloydSteinbergDitherer d(2, bwLookup);
    d.SetStrength(strength);
    uint8_t r, g, b;
    EXPECT_EQ(d.DitherPixel(100, 100, 100, r, g, b), 0);
    // The next pixel gets 7/16 of the passed-on error: 84 + 44 is white at full strength, 84 + 1
    // black at 1/64 (100 levels pass on as 2).
    EXPECT_EQ(d.DitherPixel(84, 84, 84, r, g, b), secondIndex);
  }
  // Out-of-range strengths are clamped into 0 to kFullDitherStrength rather than rejected.
  TFloydSteinbergDitherer clamped(2, bwLookup);
  clamped.SetStrength(500);
  EXPECT_EQ(clamped.Strength(), kFullDitherStrength);
  clamped.SetStrength(-3);
  EXPECT_EQ(clamped.Strength(), 0);
}

// Floyd–Steinberg's own table has a walk of its own (in registers by row, in plain C++ by pixel);
// the same weights in another order take the general walk. All must give the same indices at every
// strength, and side by side (a group that mixes the two walks is walked one row after the other).
TEST(DitherTest, FloydSteinbergWalkMatchesTheGeneralWalk) {
  // The Floyd–Steinberg weights 7, 3, 5 and 1 over 16, as (row below, offset, weight) triples in
  // another order, which must send TKernelDitherer down the general walk.
  static constexpr TDiffusionWeight kReordered[] = {{1, 1, 1}, {1, 0, 5}, {1, -1, 3}, {0, 1, 7}};
  std::mt19937 random(11);
  std::vector<TPaletteEntry> entries(48);
  for (auto& e : entries) e = {uint8_t(random()), uint8_t(random()), uint8_t(random()), 0};
  const HPALETTE palette = CreatePaletteFromEntries(entries);
  constexpr int kWidth = 41, kHeight = 10;
  // Noise in the top half, gradients below: large errors and long runs of small ones.
  std::vector<uint8_t> image(3 * kWidth * kHeight);
  for (int i = 0; i < 3 * kWidth * kHeight; ++i) {
    const int row = i / (3 * kWidth), column = i / 3 % kWidth;
    // In the lower rows, each channel rises 6 per column and the three channels are offset by 20
    // from each other.
    image[i] = static_cast<uint8_t>(row < kHeight / 2 ? random() : 6 * column + 20 * (i % 3));
  }
  TSlowColorLookup exact(palette);
  TNetscapeColorLookup cube;
  for (TColorLookup* lookup :
       {static_cast<TColorLookup*>(&exact), static_cast<TColorLookup*>(&cube)}) {
    for (const int strength : {kFullDitherStrength, 47, 16, 0}) {
      SCOPED_TRACE(testing::Message() << "strength " << strength << " cube " << (lookup == &cube));
      TFloydSteinbergDitherer byRow(kWidth, *lookup), byPixel(kWidth, *lookup);
      TFloydSteinbergDitherer side(kWidth, *lookup), beside(kWidth, *lookup);
      TKernelDitherer general(kWidth, *lookup, {16, kReordered});
      TKernelDitherer generalInGroup(kWidth, *lookup, {16, kReordered});
      // HasFloydSteinbergWalk tells which walk a ditherer takes; the reordered table must not be
      // recognised as Floyd–Steinberg.
      EXPECT_TRUE(byRow.HasFloydSteinbergWalk());
      EXPECT_FALSE(general.HasFloydSteinbergWalk());
      TKernelDitherer* const all[] = {&byRow, &byPixel, &side, &beside, &general, &generalInGroup};
      for (TKernelDitherer* d : all) d->SetStrength(strength);
      for (int row = 0; row < kHeight; ++row) {
        const uint8_t* source = &image[3 * kWidth * row];
        uint8_t rowOut[kWidth], pixelOut[kWidth], generalOut[kWidth], sideOut[kWidth],
            besideOut[kWidth], groupOut[kWidth];
        byRow.DitherRow(source, rowOut);
        general.DitherRow(source, generalOut);
        TKernelDitherer* const group[] = {&side, &generalInGroup, &beside};
        const uint8_t* const sources[] = {source, source, source};
        uint8_t* const dests[] = {sideOut, groupOut, besideOut};
        // The group mixes both walks over the same source row, and every member must match byRow.
        DitherRowGroup(group, sources, dests);
        while (byPixel.CurrentColumn() >= 0 && byPixel.CurrentColumn() < kWidth) {
          const int c = byPixel.CurrentColumn();
          uint8_t r, g, b;
          pixelOut[c] =
              byPixel.DitherPixel(source[3 * c + 2], source[3 * c + 1], source[3 * c], r, g, b);
        }
        const std::vector<uint8_t> expected(rowOut, rowOut + kWidth);
        for (const uint8_t* out : {pixelOut, generalOut, sideOut, groupOut, besideOut}) {
          EXPECT_EQ(std::vector<uint8_t>(out, out + kWidth), expected) << "row " << row;
        }
        for (TKernelDitherer* d : all) d->NextRow();
      }
    }
  }
}

TEST(DitherTest, SkippedPixelsLeaveTheErrorToTheNextOne) {
  RecordingLookup lookup(32);
  TFloydSteinbergDitherer ditherer(4, lookup);
  uint8_t r, g, b;
  ditherer.DitherPixel(32, 32, 32, r, g, b);  // error 32: 7 × 32 carried ahead
  ditherer.AdvanceColumn();                   // column 1 skipped
  EXPECT_EQ(ditherer.CurrentColumn(), 2);
  ditherer.DitherPixel(0, 0, 0, r, g, b);
  // Column 2 gathers only the 7/16 share sent ahead from column 0, since the skipped column
  // consumed none of it: (224 + 8) / 16 = 14.
  EXPECT_EQ(lookup.asked.back(), (7 * 32 + 8) / 16);
}

}  // namespace
}  // namespace zazav
