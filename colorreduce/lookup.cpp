#include "colorreduce/lookup.h"

#include <algorithm>

#include "platform/simd.h"

namespace zazav {

namespace {

constexpr int kCoarseCountBits = 9;  // coarse cell info: offset << 9 | count (1–256)

// How many of a cube's candidates, those nearest to its centre, DropBeaten sets the others against.
constexpr size_t kReferenceEntries = 2;

// Drops from packed[0, n) (red | green << 8 | blue << 16 | index << 24) the entries that are
// farther than some reference entry f from every colour x of the cube [lo, hi] (per channel), and
// so can never be nearest in it. e is farther than f from x when
//   |x − e|² − |x − f|² = |e|² − |f|² + 2 x·(f − e) > 0,
// and the left side is smallest at the corner taking lo in the channels where f − e is positive
// and hi in the others. An entry nearest to some colour of the cube (lowest index among equally
// near ones or not) is never farther than any other there, so it stays. Order is kept; returns
// the new count.
size_t DropBeaten(uint32_t* packed, size_t n, const int lo[3], const int hi[3]) {
  if (n <= 1) return n;
  auto channel = [](uint32_t c, int k) { return static_cast<int>((c >> (8 * k)) & 0xFF); };
  // The references: the entries nearest to the centre, by twice their distance from it.
  uint32_t references[kReferenceEntries] = {};
  int64_t referenceDistance[kReferenceEntries] = {};
  size_t referenceCount = 0;
  for (size_t i = 0; i < n; ++i) {
    int64_t d = 0;
    for (int k = 0; k < 3; ++k) {
      const int delta = 2 * channel(packed[i], k) - lo[k] - hi[k];
      d += delta * delta;
    }
    size_t at = referenceCount < kReferenceEntries ? referenceCount++ : kReferenceEntries;
    while (at > 0 && referenceDistance[at - 1] > d) {
      if (at < kReferenceEntries) {
        references[at] = references[at - 1];
        referenceDistance[at] = referenceDistance[at - 1];
      }
      --at;
    }
    if (at < kReferenceEntries) {
      references[at] = packed[i];
      referenceDistance[at] = d;
    }
  }
  int referenceSquare[kReferenceEntries] = {};
  for (size_t j = 0; j < referenceCount; ++j) {
    referenceSquare[j] = 0;
    for (int k = 0; k < 3; ++k)
      referenceSquare[j] += channel(references[j], k) * channel(references[j], k);
  }
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t e = packed[i];
    int eSquare = 0;
    for (int k = 0; k < 3; ++k) eSquare += channel(e, k) * channel(e, k);
    bool beaten = false;
    for (size_t j = 0; j < referenceCount && !beaten; ++j) {
      int margin = eSquare - referenceSquare[j];
      for (int k = 0; k < 3; ++k) {
        const int toward = channel(references[j], k) - channel(e, k);
        margin += 2 * (toward > 0 ? lo[k] : hi[k]) * toward;
      }
      beaten = margin > 0;
    }
    packed[kept] = e;
    kept += beaten ? 0 : 1;
  }
  return kept;
}

}  // namespace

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
    const uint32_t colour = e.peRed | e.peGreen << 8 | e.peBlue << 16;
    if (std::none_of(unique_.begin(), unique_.end(),
                     [&](uint32_t u) { return (u & 0xFFFFFF) == colour; })) {
      unique_.push_back(colour | static_cast<uint32_t>(i) << 24);
    }
  }
  fineCells_.assign(size_t{1} << (3 * (8 - kFineBits)), 0);
  coarseCells_.assign(size_t{1} << (3 * (8 - kCoarseBits)), 0);
  scratch_.resize(unique_.size());
  list_.reserve(unique_.size());
  // Info 0 reads as "not built". The coarse pool starts with one unused slot; group infos hold a
  // count of at least one, so they are never 0. The whole palette's groups come first.
  coarsePool_.reserve(16384);
  coarsePool_.push_back(0);
  groups_.reserve(8192);
  groups_.push_back(TGroup{});  // so that info 0 never names a stored list
  allGroups_ = StoreGroups(unique_);
}

uint32_t TSlowColorLookup::StoreGroups(const std::vector<uint32_t>& list) {
  const auto first = static_cast<uint32_t>(groups_.size());
  const size_t count = std::max<size_t>((list.size() + 3) / 4, kMinGroups);
  groups_.resize(groups_.size() + count);
  TGroup* group = groups_.data() + first;
  for (size_t g = 0; g < count; ++g, ++group) {
    // The last group is padded with the list's last entry.
    uint32_t padded[4];
    const uint32_t* words = list.data() + 4 * g;
    if (4 * g + 4 > list.size()) {
      for (size_t k = 0; k < 4; ++k) padded[k] = list[std::min(4 * g + k, list.size() - 1)];
      words = padded;
    }
#if ZAZAV_SIMD_SSE2
    const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i blue = _mm_and_si128(_mm_srli_epi32(packed, 16), low);
    // Red and green in the 16-bit halves of each entry's lane.
    const __m128i redGreen =
        _mm_or_si128(_mm_and_si128(packed, low),
                     _mm_slli_epi32(_mm_and_si128(packed, _mm_set1_epi32(0xFF00)), 8));
    const __m128i square =
        _mm_add_epi32(_mm_madd_epi16(redGreen, redGreen), _mm_madd_epi16(blue, blue));
    const __m128i code = _mm_add_epi32(_mm_set1_epi32(CodeOf(static_cast<int>(4 * g)) + kKeyBias),
                                       _mm_setr_epi32(0, 1, 2, 3));
    auto store = [](void* to, __m128i v) { _mm_store_si128(static_cast<__m128i*>(to), v); };
    store(group->redGreen, _mm_slli_epi32(redGreen, 4));
    store(group->blueZero, _mm_slli_epi32(blue, 4));
    store(group->base, _mm_add_epi32(_mm_slli_epi32(square, 10), code));
    store(group->packed, packed);
#else
    for (size_t k = 0; k < 4; ++k) {
      const uint32_t c = words[k];
      const int red = static_cast<int>(c & 0xFF), green = static_cast<int>((c >> 8) & 0xFF),
                blue = static_cast<int>((c >> 16) & 0xFF);
      group->redGreen[2 * k] = static_cast<int16_t>(16 * red);
      group->redGreen[2 * k + 1] = static_cast<int16_t>(16 * green);
      group->blueZero[2 * k] = static_cast<int16_t>(16 * blue);
      group->blueZero[2 * k + 1] = 0;
      group->base[k] = 1024 * (red * red + green * green + blue * blue) +
                       CodeOf(static_cast<int>(4 * g + k)) + kKeyBias;
      group->packed[k] = c;
    }
#endif
  }
  return first * static_cast<uint32_t>(sizeof(TGroup)) | static_cast<uint32_t>(count - 1);
}

void TSlowColorLookup::Filter(const uint32_t* from, int count, int red0, int green0, int blue0,
                              int side, std::vector<uint32_t>& out) {
  // For each entry the squared distance from the cell's nearest and farthest points. Whatever
  // entry is nearest to a colour of the cell is no farther from the cell than the smallest
  // "farthest" distance, so the others can be dropped.
  const int red1 = red0 + side - 1, green1 = green0 + side - 1, blue1 = blue0 + side - 1;
  int32_t* nearDistance = scratch_.data();
  int bound = INT32_MAX;
  int i = 0;
#if ZAZAV_SIMD_SSE2
  // Eight entries at a time, channels in 16-bit lanes; squares summed by pairwise multiply-adds.
  {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i red0s = _mm_set1_epi16(static_cast<int16_t>(red0));
    const __m128i red1s = _mm_set1_epi16(static_cast<int16_t>(red1));
    const __m128i green0s = _mm_set1_epi16(static_cast<int16_t>(green0));
    const __m128i green1s = _mm_set1_epi16(static_cast<int16_t>(green1));
    const __m128i blue0s = _mm_set1_epi16(static_cast<int16_t>(blue0));
    const __m128i blue1s = _mm_set1_epi16(static_cast<int16_t>(blue1));
    // Distance of the values from the range [first, last] per lane: nearest and farthest.
    auto spans = [zero](__m128i v, __m128i first, __m128i last, __m128i& nearSpan,
                        __m128i& farSpan) {
      const __m128i below = _mm_sub_epi16(first, v), above = _mm_sub_epi16(v, last);
      nearSpan = _mm_max_epi16(_mm_max_epi16(below, above), zero);
      farSpan = _mm_sub_epi16(zero, _mm_min_epi16(below, above));
    };
    // Sum of squares of three 16-bit lanes per entry, as 32-bit lanes for entries 0–3 and 4–7.
    auto squares = [zero](__m128i r, __m128i g, __m128i b, __m128i& low4, __m128i& high4) {
      const __m128i rgLow = _mm_unpacklo_epi16(r, g), rgHigh = _mm_unpackhi_epi16(r, g);
      const __m128i bLow = _mm_unpacklo_epi16(b, zero), bHigh = _mm_unpackhi_epi16(b, zero);
      low4 = _mm_add_epi32(_mm_madd_epi16(rgLow, rgLow), _mm_madd_epi16(bLow, bLow));
      high4 = _mm_add_epi32(_mm_madd_epi16(rgHigh, rgHigh), _mm_madd_epi16(bHigh, bHigh));
    };
    auto minimum = [](__m128i a, __m128i b) {
      const __m128i less = _mm_cmplt_epi32(a, b);
      return _mm_or_si128(_mm_and_si128(less, a), _mm_andnot_si128(less, b));
    };
    __m128i bounds = _mm_set1_epi32(INT32_MAX);
    for (; i + 8 <= count; i += 8) {
      const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
      const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 4));
      auto channel = [&](int shift) {
        return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, shift), low),
                               _mm_and_si128(_mm_srli_epi32(p1, shift), low));
      };
      __m128i nearR, farR, nearG, farG, nearB, farB;
      spans(channel(0), red0s, red1s, nearR, farR);
      spans(channel(8), green0s, green1s, nearG, farG);
      spans(channel(16), blue0s, blue1s, nearB, farB);
      __m128i nearLow, nearHigh, farLow, farHigh;
      squares(nearR, nearG, nearB, nearLow, nearHigh);
      squares(farR, farG, farB, farLow, farHigh);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(nearDistance + i), nearLow);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(nearDistance + i + 4), nearHigh);
      bounds = minimum(bounds, minimum(farLow, farHigh));
    }
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), bounds);
    bound = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
  }
#endif
  for (; i < count; ++i) {
    const int r = static_cast<int>(from[i] & 0xFF);
    const int g = static_cast<int>((from[i] >> 8) & 0xFF);
    const int b = static_cast<int>((from[i] >> 16) & 0xFF);
    const int nr = std::max(red0 - r, 0) + std::max(r - red1, 0);
    const int ng = std::max(green0 - g, 0) + std::max(g - green1, 0);
    const int nb = std::max(blue0 - b, 0) + std::max(b - blue1, 0);
    const int fr = std::max(r - red0, red1 - r);
    const int fg = std::max(g - green0, green1 - g);
    const int fb = std::max(b - blue0, blue1 - b);
    nearDistance[i] = nr * nr + ng * ng + nb * nb;
    bound = std::min(bound, fr * fr + fg * fg + fb * fb);
  }
  // Index order is kept.
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(count));
  uint32_t* kept = out.data() + start;
  size_t n = 0;
  i = 0;
#if ZAZAV_SIMD_SSE2
  // Four at a time: lists keep few of the entries, and those that go together mostly come
  // together (the palette's order follows colour space), so most fours go without a store.
  const __m128i limit = _mm_set1_epi32(bound);
  for (; i + 4 <= count; i += 4) {
    const __m128i near = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nearDistance + i));
    const int far = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(near, limit)));
    if (far == 0xF) continue;
    for (int k = 0; k < 4; ++k) {
      kept[n] = from[i + k];
      n += (far >> k) & 1 ? 0 : 1;
    }
  }
#endif
  for (; i < count; ++i) {
    kept[n] = from[i];
    n += nearDistance[i] <= bound ? 1 : 0;
  }
  if (side > (1 << kFineBits)) {
    const int lo[3] = {red0, green0, blue0}, hi[3] = {red1, green1, blue1};
    n = DropBeaten(kept, n, lo, hi);
  }
  out.resize(start + n);
}

uint32_t TSlowColorLookup::CoarseCell(uint32_t red, uint32_t green, uint32_t blue) {
  const uint32_t cell = CellOf<kCoarseBits>(red, green, blue);
  uint32_t info = coarseCells_[cell];
  if (info == 0) {
    constexpr uint32_t kMask = ~((1u << kCoarseBits) - 1);
    const size_t offset = coarsePool_.size();
    Filter(unique_.data(), static_cast<int>(unique_.size()), static_cast<int>(red & kMask),
           static_cast<int>(green & kMask), static_cast<int>(blue & kMask), 1 << kCoarseBits,
           coarsePool_);
    info = static_cast<uint32_t>(offset) << kCoarseCountBits |
           static_cast<uint32_t>(coarsePool_.size() - offset);
    coarseCells_[cell] = info;
  }
  return info;
}

uint32_t TSlowColorLookup::BuildFineCell(uint32_t red, uint32_t green, uint32_t blue) {
  uint32_t info = allGroups_;  // once too much is stored, the whole palette serves
  if (groups_.size() < kGroupLimit) {
    // Whatever can be nearest within the fine cell can be nearest within the coarse one around
    // it.
    const uint32_t coarse = CoarseCell(red, green, blue);
    constexpr uint32_t kMask = ~((1u << kFineBits) - 1);
    list_.clear();
    Filter(coarsePool_.data() + (coarse >> kCoarseCountBits),
           static_cast<int>(coarse & ((1u << kCoarseCountBits) - 1)), static_cast<int>(red & kMask),
           static_cast<int>(green & kMask), static_cast<int>(blue & kMask), 1 << kFineBits, list_);
    info = StoreGroups(list_);
  }
  fineCells_[CellOf<kFineBits>(red, green, blue)] = info;
  return info;
}

}  // namespace zazav
