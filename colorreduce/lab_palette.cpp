/*
 * Builds a palette from the bitmap's colour cells, each placed in CIELAB at the mean of its
 * pixels. The groups are cut into boxes by median-cut style splitting, where a box is a run of the
 * shared `order` permutation. Each split sorts only its own box's run, so the other boxes' runs
 * stay valid. Box means in sRGB seed a k-means refinement that reassigns whole groups to the
 * nearest entry in CIELAB. Missing entries are padded with black.
 */
#include "colorreduce/lab_palette.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

#include "colorreduce/cielab.h"
#include "colorreduce/dib.h"
#include "colorreduce/quantizer.h"
#include "platform/exceptions.h"

namespace zazav {

namespace {

// Pixels of one cell of the 5-bit grid (ColourCells), and their mean colour in CIELAB.
struct TGroup : TColourCell {
  std::array<double, 3> lab{};
};

// Sums over groups that give their spread: the squared CIELAB distance of their pixels from their
// mean colour, in all.
struct TSpread {
  double count = 0;
  std::array<double, 3> sum{}, squares{};
  void Add(const TGroup& g) {
    const auto c = static_cast<double>(g.count);
    count += c;
    for (size_t k = 0; k < 3; ++k) {
      sum[k] += c * g.lab[k];
      squares[k] += c * g.lab[k] * g.lab[k];
    }
  }
  // Sum of squared deviations from the mean along axis k, as squares − sum²/count; for L values 10
  // and 20 that is 500 − 900/2 = 50 = 25 + 25.
  double Axis(size_t k) const { return count > 0 ? squares[k] - sum[k] * sum[k] / count : 0; }
  double Total() const { return Axis(0) + Axis(1) + Axis(2); }
};

// A run of the ordered groups, and its spread.
struct TBox {
  size_t begin, end;
  TSpread spread;
};

TSpread SpreadOf(const std::vector<TGroup>& groups, const std::vector<uint32_t>& order,
                 size_t begin, size_t end) {
  TSpread s;
  for (size_t i = begin; i < end; ++i) s.Add(groups[order[i]]);
  return s;
}

// Rounds each channel to the nearest integer, e.g. count 3 and red 8 give (8 + 1) / 3 = 3; count
// must be nonzero.
TPaletteEntry MeanColour(int64_t count, int64_t red, int64_t green, int64_t blue) {
  return TPaletteEntry{static_cast<uint8_t>((red + count / 2) / count),
                       static_cast<uint8_t>((green + count / 2) / count),
                       static_cast<uint8_t>((blue + count / 2) / count), 0};
}

}  // namespace

HPALETTE BuildLabPalette(TBitmap& bitmap, int colors, int passes) {
  if (colors < 1 || colors > 256) RaiseReductionError("Invalid color count");
  std::vector<TGroup> groups;
  for (const TColourCell& cell : ColourCells(bitmap)) {
    TGroup group;
    static_cast<TColourCell&>(group) = cell;
    const auto c = static_cast<double>(cell.count);
    // The cell's colour fields hold sums, so dividing by the count gives the mean that is
    // converted.
    SrgbToLab(static_cast<double>(cell.red) / c, static_cast<double>(cell.green) / c,
              static_cast<double>(cell.blue) / c, group.lab.data());
    groups.push_back(group);
  }
  std::vector<TPaletteEntry> entries;
  if (!groups.empty()) {
    std::vector<uint32_t> order(groups.size());
    std::iota(order.begin(), order.end(), 0u);
    std::vector<TBox> boxes{{0, order.size(), SpreadOf(groups, order, 0, order.size())}};
    while (boxes.size() < static_cast<size_t>(colors)) {
      // The box of the largest spread that can still be cut.
      TBox* widest = nullptr;
      for (TBox& box : boxes) {
        // A box of one group, or with no spread, is left uncut.
        if (box.end - box.begin < 2 || box.spread.Total() <= 0) continue;
        if (widest == nullptr || box.spread.Total() > widest->spread.Total()) widest = &box;
      }
      // Nothing left to cut, so there are fewer boxes than colors; the resize below fills the rest
      // with black.
      if (widest == nullptr) break;
      // Copied because *widest is overwritten with the left half before the right half is built
      // from box.
      const TBox box = *widest;
      size_t axis = 0;
      for (size_t k = 1; k < 3; ++k) {
        if (box.spread.Axis(k) > box.spread.Axis(axis)) axis = k;
      }
      // Orders the box's groups along the axis of largest deviation.
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(box.begin),
                order.begin() + static_cast<std::ptrdiff_t>(box.end),
                [&](uint32_t a, uint32_t b) { return groups[a].lab[axis] < groups[b].lab[axis]; });
      // The cut that leaves the least spread in the two halves.
      TSpread left;
      size_t cut = box.begin + 1;
      double least = -1;
      // Left sums grow by one group per step and the right sums come from the box totals, so each
      // candidate cut costs constant time. Cuts run from begin+1 to end−1, so both halves are
      // nonempty, and ties keep the earliest cut.
      for (size_t i = box.begin; i + 1 < box.end; ++i) {
        left.Add(groups[order[i]]);
        TSpread right;
        right.count = box.spread.count - left.count;
        for (size_t k = 0; k < 3; ++k) {
          right.sum[k] = box.spread.sum[k] - left.sum[k];
          right.squares[k] = box.spread.squares[k] - left.squares[k];
        }
        const double spread = left.Total() + right.Total();
        if (least < 0 || spread < least) {
          least = spread;
          cut = i + 1;
        }
      }
      *widest = TBox{box.begin, cut, SpreadOf(groups, order, box.begin, cut)};
      boxes.push_back(TBox{cut, box.end, SpreadOf(groups, order, cut, box.end)});
    }
    for (const TBox& box : boxes) {
      int64_t count = 0, red = 0, green = 0, blue = 0;
      for (size_t i = box.begin; i < box.end; ++i) {
        const TGroup& g = groups[order[i]];
        count += g.count;
        red += g.red;
        green += g.green;
        blue += g.blue;
      }
      entries.push_back(MeanColour(count, red, green, blue));
    }
    // Rounds of k-means in CIELAB.
    struct TSums {
      int64_t count = 0, red = 0, green = 0, blue = 0;
    };
    std::vector<std::array<double, 3>> labs(entries.size());
    std::vector<TSums> sums(entries.size());
    // Entry colours are converted again each pass, since the previous pass may have moved them.
    for (int pass = 0; pass < passes; ++pass) {
      for (size_t e = 0; e < entries.size(); ++e) {
        SrgbToLab(entries[e].peRed, entries[e].peGreen, entries[e].peBlue, labs[e].data());
      }
      std::fill(sums.begin(), sums.end(), TSums{});
      for (const TGroup& g : groups) {
        size_t best = 0;
        double bestDistance = 0;
        for (size_t e = 0; e < labs.size(); ++e) {
          const double dl = g.lab[0] - labs[e][0], da = g.lab[1] - labs[e][1],
                       db = g.lab[2] - labs[e][2];
          const double d = dl * dl + da * da + db * db;
          // On equal distances the lower entry index wins.
          if (e == 0 || d < bestDistance) {
            bestDistance = d;
            best = e;
          }
        }
        TSums& s = sums[best];
        s.count += g.count;
        s.red += g.red;
        s.green += g.green;
        s.blue += g.blue;
      }
      bool moved = false;
      for (size_t e = 0; e < entries.size(); ++e) {
        const TSums& s = sums[e];
        // An entry that no group chose keeps its colour.
        if (s.count == 0) continue;
        const TPaletteEntry mean = MeanColour(s.count, s.red, s.green, s.blue);
        moved = moved || mean.peRed != entries[e].peRed || mean.peGreen != entries[e].peGreen ||
                mean.peBlue != entries[e].peBlue;
        entries[e] = mean;
      }
      // Stops before `passes` runs out once a pass moves no entry.
      if (!moved) break;
    }
  }
  // Also yields an all-black palette when the bitmap gave no groups.
  entries.resize(static_cast<size_t>(colors), TPaletteEntry{0, 0, 0, 0});
  return CreatePaletteFromEntries(entries);
}

}  // namespace zazav
