#include "colorreduce/lookup.h"

#include <algorithm>

#include "platform/simd.h"

namespace zazav {

namespace {

constexpr int kCoarseCountBits = 9;  // coarse cell info: offset << 9 | count (1–256)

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
  for (size_t g = 0; g < count; ++g) {
    TGroup group{};
    for (size_t k = 0; k < 4; ++k) {
      // The last group is padded with the list's last entry.
      const uint32_t c = list[std::min(4 * g + k, list.size() - 1)];
      const int red = static_cast<int>(c & 0xFF), green = static_cast<int>((c >> 8) & 0xFF),
                blue = static_cast<int>((c >> 16) & 0xFF);
      group.redGreen[2 * k] = static_cast<int16_t>(16 * red);
      group.redGreen[2 * k + 1] = static_cast<int16_t>(16 * green);
      group.blueZero[2 * k] = static_cast<int16_t>(16 * blue);
      group.blueZero[2 * k + 1] = 0;
      group.base[k] = 1024 * (red * red + green * green + blue * blue) +
                      CodeOf(static_cast<int>(4 * g + k)) + kKeyBias;
      group.packed[k] = c;
    }
    groups_.push_back(group);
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
  for (i = 0; i < count; ++i) {
    kept[n] = from[i];
    n += nearDistance[i] <= bound ? 1 : 0;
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
