#include "colorreduce/lookup.h"

#include <algorithm>
#include <climits>

namespace zazav {

TSlowColorLookup::TSlowColorLookup(const HPALETTE& palette)
    : TColorLookup(TLookupKind::lkSlow, PaletteEntryCount(palette)) {
  if (colorCount_ <= 0) {
    colorCount_ = 0;
    return;
  }
  entryCopy_.resize(static_cast<size_t>(std::min(colorCount_, 256)));
  colorCount_ =
      GetPaletteEntries(palette, 0, static_cast<int>(entryCopy_.size()), entryCopy_.data());
  entryCopy_.resize(static_cast<size_t>(colorCount_));
  if (colorCount_ == 0) return;
  // An entry that repeats an earlier colour can never be chosen: the earlier one wins every tie.
  for (int i = 0; i < colorCount_; ++i) {
    const TPaletteEntry& e = entryCopy_[static_cast<size_t>(i)];
    bool repeated = false;
    for (size_t u = 0; u < uniqueIndex_.size() && !repeated; ++u) {
      repeated =
          uniqueRed_[u] == e.peRed && uniqueGreen_[u] == e.peGreen && uniqueBlue_[u] == e.peBlue;
    }
    if (repeated) continue;
    uniqueRed_.push_back(e.peRed);
    uniqueGreen_.push_back(e.peGreen);
    uniqueBlue_.push_back(e.peBlue);
    uniqueIndex_.push_back(static_cast<uint8_t>(i));
  }
  cells_.assign(size_t{1} << (3 * (8 - kCellBits)), 0);
  scratch_.resize(uniqueRed_.size());
  // Offset 0 would read as "not built": start the pool with one unused slot.
  candidates_.reserve(4096);
  candidates_.push_back(0);
}

uint32_t TSlowColorLookup::BuildCell(uint32_t cell) {
  constexpr int kSide = 1 << kCellBits;
  constexpr int kAxisBits = 8 - kCellBits;
  const int red0 = static_cast<int>(cell >> (2 * kAxisBits)) << kCellBits;
  const int green0 = static_cast<int>((cell >> kAxisBits) & (kCellsPerAxis - 1)) << kCellBits;
  const int blue0 = static_cast<int>(cell & (kCellsPerAxis - 1)) << kCellBits;
  const int n = static_cast<int>(uniqueRed_.size());
  // For each entry the squared distance from the cell's nearest and farthest points; the entry
  // that is best for some colour in the cell is never farther than the smallest "farthest".
  auto axis = [](int v, int lo, int& near, int& far) {
    const int hi = lo + kSide - 1;
    near = v < lo ? lo - v : (v > hi ? v - hi : 0);
    far = std::max(v - lo, hi - v);
  };
  int bound = INT_MAX;
  int32_t* nearest = scratch_.data();
  for (int i = 0; i < n; ++i) {
    int nr, fr, ng, fg, nb, fb;
    axis(uniqueRed_[static_cast<size_t>(i)], red0, nr, fr);
    axis(uniqueGreen_[static_cast<size_t>(i)], green0, ng, fg);
    axis(uniqueBlue_[static_cast<size_t>(i)], blue0, nb, fb);
    nearest[i] = nr * nr + ng * ng + nb * nb;
    bound = std::min(bound, fr * fr + fg * fg + fb * fb);
  }
  const size_t offset = candidates_.size();
  for (int i = 0; i < n; ++i) {
    if (nearest[i] > bound) continue;
    candidates_.push_back(static_cast<uint32_t>(uniqueRed_[static_cast<size_t>(i)]) |
                          static_cast<uint32_t>(uniqueGreen_[static_cast<size_t>(i)]) << 8 |
                          static_cast<uint32_t>(uniqueBlue_[static_cast<size_t>(i)]) << 16 |
                          static_cast<uint32_t>(uniqueIndex_[static_cast<size_t>(i)]) << 24);
  }
  const auto count = static_cast<uint32_t>(candidates_.size() - offset);
  const uint32_t info = static_cast<uint32_t>(offset) << kCountBits | count;
  cells_[cell] = info;
  return info;
}

}  // namespace zazav
