// Colour lookups: map a true colour to the index of a palette entry.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/palette.h"
#include "platform/simd.h"

namespace zazav {

// Which concrete lookup an object is, so that pixel loops can call it without a virtual call.
enum class TLookupKind : uint8_t { lkOther, lkSlow, lkNetscape, lkGrayScale, lkMonochrome };

// Maps a colour to a palette index and gives back the colour of the chosen entry.
class TColorLookup {
 public:
  // The base ignores the palette and has no colours.
  explicit TColorLookup(const HPALETTE& /*palette*/) {}
  virtual ~TColorLookup() = default;
  TColorLookup(const TColorLookup&) = delete;
  TColorLookup& operator=(const TColorLookup&) = delete;

  // How many palette colours the lookup can return; 0: it has no palette to work with.
  int ColorCount() const { return colorCount_; }
  TLookupKind Kind() const { return kind_; }

  // Index of the entry chosen for (red, green, blue); out values receive that entry's colour.
  virtual uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                               uint8_t& outGreen, uint8_t& outBlue) = 0;
  // The same, called on the concrete class in pixel loops: each kind hides this with an inline
  // version of its own.
  uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                  uint8_t& outBlue) {
    return NearestIndex(red, green, blue, outRed, outGreen, outBlue);
  }

 protected:
  TColorLookup(TLookupKind kind, int colorCount) : colorCount_(colorCount), kind_(kind) {}
  int colorCount_ = 0;

 private:
  TLookupKind kind_ = TLookupKind::lkOther;
};

// The exact lookup: the nearest entry of any palette, by smallest squared RGB distance, lowest
// index among equally near entries, over every entry the palette reports (at most the first 256)
// -- the same answer as GetNearestPaletteIndex. It keeps its old name but is not slow: colour space
// is cut into cells of 8×8×8, and each cell, when first met, gets the list of the only entries that
// can be nearest to some colour inside it: those not farther from the cell than the best entry's
// farthest corner. A cell's list is taken from the list of the 16×16×16 cell around it, made the
// same way from the whole palette. Lists keep index order and are stored in groups of four, the
// last group padded by repeating the list's last entry (a repeat never wins a tie), so that a group
// is compared in one go.
class TSlowColorLookup final : public TColorLookup {
 public:
  explicit TSlowColorLookup(const HPALETTE& palette);

  uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                       uint8_t& outBlue) override {
    return Nearest(red, green, blue, outRed, outGreen, outBlue);
  }

  [[gnu::always_inline]] inline uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue,
                                                uint8_t& outRed, uint8_t& outGreen,
                                                uint8_t& outBlue);

#if ZAZAV_SIMD_SSE2
  // The same search for loops that keep colours in vector lanes: `corrected8` holds red, green
  // and blue in its low three bytes and zero above, `corrected16` the same in its low four 16-bit
  // lanes. Returns the chosen entry packed as red | green << 8 | blue << 16 | index << 24. The
  // lookup must have colours (ColorCount > 0).
  [[gnu::always_inline]] inline uint32_t NearestPacked(__m128i corrected8, __m128i corrected16);
  // The same answer in the low lane of a vector, found in fewer dependent steps with more work:
  // for one or two chains of lookups, which wait for each answer with little else to do.
  [[gnu::always_inline]] inline __m128i NearestPackedSoon(__m128i corrected8, __m128i corrected16);
#endif

  // The palette's entries as copied at construction (red, green, blue, flags).
  const std::vector<TPaletteEntry>& EntryCopy() const {
    return entryCopy_;
  }

 private:
  static constexpr int kFineBits = 3;    // fine cells: 8 levels per channel
  static constexpr int kCoarseBits = 4;  // coarse cells: 16 levels per channel
  // Fine cell info: byte offset of the first group in groups_ (a multiple of 64) | groups − 1.
  static constexpr uint32_t kCountMask = 63;
  // Lists are stored with at least this many groups, padded like the last group.
  static constexpr int kMinGroups = 2;
  // Past this many stored groups (16 MB) new fine cells share the whole palette's groups.
  static constexpr size_t kGroupLimit = size_t{1} << 18;

  // Four candidates, one cache line. A candidate's key against a query q is
  //   1024 × (|c − q|² − |q|²) + code + kKeyBias = base − 2048 × (c · q),
  // with base = 1024 × |c|² + code + kKeyBias stored, and c · q made by pairwise multiply-adds of
  // 16 × (red, green) and 16 × (blue, 0) with 128 × the query's. |q|² is the same for every
  // candidate, so the smallest key is the nearest candidate, and among equally near ones the one
  // of smallest code, which comes first in the list and has the lowest palette index. The code
  // is the position of the candidate's packed word among the 32-bit words of its list's groups,
  // so that the smallest key leads straight to the chosen entry. The bias keeps every key
  // between 2^23 and 2^29, where 32-bit integers order as the floats of the same bits do, so
  // that keys are compared with the floating-point minimum.
  struct alignas(64) TGroup {
    int16_t redGreen[8];
    int16_t blueZero[8];
    int32_t base[4];
    uint32_t packed[4];  // red | green << 8 | blue << 16 | index << 24
  };
  static_assert(sizeof(TGroup) == kCountMask + 1);
  static constexpr int32_t kKeyBias = 1024 * 3 * 255 * 255 + (1 << 23);
  // The code of list position p: the word of group p ÷ 4's packed[p mod 4].
  static constexpr int32_t CodeOf(int position) {
    return 16 * (position / 4) + 12 + position % 4;
  }
  static constexpr int kCodeMask = 1023;  // 64 groups at most: codes below 1024

  const TGroup* GroupsOf(uint32_t info) const {
    return reinterpret_cast<const TGroup*>(reinterpret_cast<const char*>(groups_.data()) +
                                           (info & ~kCountMask));
  }
  static int GroupCount(uint32_t info) {
    return static_cast<int>(info & kCountMask) + 1;
  }
#if ZAZAV_SIMD_SSE2
  // The keys of the group's four candidates against a query of 128 × (red, green) and
  // 128 × (blue, 0) in every 32-bit lane, as floats for the minimum.
  [[gnu::always_inline]] static __m128 KeysOf(const TGroup& g, __m128i queryRedGreen,
                                              __m128i queryBlue) {
    auto lanes = [](const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); };
    const __m128i dot = _mm_add_epi32(_mm_madd_epi16(lanes(g.redGreen), queryRedGreen),
                                      _mm_madd_epi16(lanes(g.blueZero), queryBlue));
    return _mm_castsi128_ps(_mm_sub_epi32(lanes(g.base), dot));
  }
  // Walks the candidate groups of the list of `info` against the query `wide` (128 × red, green,
  // blue in its low 16-bit lanes): first(keys, group) for the first group, then next(keys, group)
  // for each further one in order. Returns the list's first group.
  template <class First, class Next>
  [[gnu::always_inline]] const TGroup* VisitGroups(uint32_t info, __m128i wide, First first,
                                                   Next next) const;
  // The entry of the smallest key among the candidates at group and after: red, green, blue,
  // index packed in the low lane. The lookup must have colours.
  [[gnu::always_inline]] uint32_t Search(uint32_t info, __m128i wide) const;
  // The same, comparing keys as integers and carrying each lane's entry along, so that the entry
  // comes out of the last comparison instead of a load after it.
  [[gnu::always_inline]] __m128i SearchSoon(uint32_t info, __m128i wide) const;
#endif

  // Cells are numbered red-major by the top (8 − bits) bits of each channel.
  template <int Bits>
  static uint32_t CellOf(uint32_t red, uint32_t green, uint32_t blue) {
    return (red >> Bits) << (2 * (8 - Bits)) | (green >> Bits) << (8 - Bits) | (blue >> Bits);
  }

  // CellOf<kFineBits> of a colour packed as red | green << 8 | blue << 16.
  static uint32_t FineCellOf(uint32_t colour) {
    static_assert(kFineBits == 3);
    return ((colour >> 3) & 0x1F) << 10 | ((colour >> 11) & 0x1F) << 5 | ((colour >> 19) & 0x1F);
  }
  // The info of fine cell `cell`, which holds (red, green, blue): its list, built when first met.
  [[gnu::always_inline]] uint32_t FineCell(uint32_t cell, uint32_t red, uint32_t green,
                                           uint32_t blue) {
    const uint32_t info = fineCells_[cell];
    if (info == 0) [[unlikely]]
      return BuildFineCell(red, green, blue);
    return info;
  }
#if ZAZAV_SIMD_SSE2
  // FineCell of a colour packed as red | green << 8 | blue << 16 in the low lane of `corrected8`.
  [[gnu::always_inline]] uint32_t FineCellOfLane(__m128i corrected8) {
    const auto colour = static_cast<uint32_t>(_mm_cvtsi128_si32(corrected8));
    return FineCell(FineCellOf(colour), colour & 0xFF, (colour >> 8) & 0xFF, colour >> 16);
  }
#endif
  uint32_t BuildFineCell(uint32_t red, uint32_t green, uint32_t blue);
  uint32_t CoarseCell(uint32_t red, uint32_t green, uint32_t blue);
  // Appends to `out` the entries of `from` that may be nearest to a colour of the cube of `side`
  // levels starting at (red0, green0, blue0), in their order.
  void Filter(const uint32_t* from, int count, int red0, int green0, int blue0, int side,
              std::vector<uint32_t>& out);
  // Stores a packed list as groups; returns its fine cell info.
  uint32_t StoreGroups(const std::vector<uint32_t>& list);

  std::vector<TPaletteEntry> entryCopy_;
  // Distinct colours of the palette, each with the lowest index that holds it, in index order,
  // packed. Their groups come first in groups_.
  std::vector<uint32_t> unique_;
  uint32_t allGroups_ = 0;
  std::vector<uint32_t> fineCells_;    // group info; 0 until built (group 0 is never used)
  std::vector<uint32_t> coarseCells_;  // offset << 9 | count in coarsePool_; 0 until built
  std::vector<uint32_t> coarsePool_;
  std::vector<TGroup> groups_;
  std::vector<int32_t> scratch_;
  std::vector<uint32_t> list_;
};

// The nearest entry of a fixed palette and its colour.
struct TFixedNearest {
  uint8_t Index, Red, Green, Blue;
};

// A lookup of a fixed palette whose nearest entry is arithmetic: Rule::Of(red, green, blue) gives
// it, Rule::kKind and Rule::kColors name the lookup. Pixel loops call the static Nearest without a
// virtual call.
template <class Rule>
class TFixedPaletteLookup final : public TColorLookup {
 public:
  explicit TFixedPaletteLookup(const HPALETTE& /*palette*/ = nullptr)
      : TColorLookup(Rule::kKind, Rule::kColors) {}
  uint8_t NearestIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                       uint8_t& outBlue) override {
    return Nearest(red, green, blue, outRed, outGreen, outBlue);
  }
  [[gnu::always_inline]] static uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue,
                                                uint8_t& outRed, uint8_t& outGreen,
                                                uint8_t& outBlue) {
    const TFixedNearest nearest = Rule::Of(red, green, blue);
    outRed = nearest.Red;
    outGreen = nearest.Green;
    outBlue = nearest.Blue;
    return nearest.Index;
  }
};

// The 6×6×6 colour cube of ColorCubePalette: per channel level = (v + 3) ÷ 51.
struct TNetscapeCubeRule {
  static constexpr TLookupKind kKind = TLookupKind::lkNetscape;
  static constexpr int kColors = 216;
  static TFixedNearest Of(int red, int green, int blue) {
    const int r = (red + 3) / 51, g = (green + 3) / 51, b = (blue + 3) / 51;
    return {static_cast<uint8_t>(36 * r + 6 * g + b), static_cast<uint8_t>(51 * r),
            static_cast<uint8_t>(51 * g), static_cast<uint8_t>(51 * b)};
  }
};
using TNetscapeColorLookup = TFixedPaletteLookup<TNetscapeCubeRule>;

// The grey ramp of GreyRampPalette: grey = (29 blue + 150 green + 77 red) >> 8.
struct TGrayRampRule {
  static constexpr TLookupKind kKind = TLookupKind::lkGrayScale;
  static constexpr int kColors = 256;
  static TFixedNearest Of(int red, int green, int blue) {
    const auto grey = static_cast<uint8_t>((29 * blue + 150 * green + 77 * red) >> 8);
    return {grey, grey, grey, grey};
  }
};
using TGrayScaleLookup = TFixedPaletteLookup<TGrayRampRule>;

// Black (index 0) or white (index 1) of BlackWhitePalette: white when
// 29 blue + 150 green + 77 red > 32512.
struct TBlackWhiteRule {
  static constexpr TLookupKind kKind = TLookupKind::lkMonochrome;
  static constexpr int kColors = 2;
  static TFixedNearest Of(int red, int green, int blue) {
    const bool white = 29 * blue + 150 * green + 77 * red > 32512;
    const uint8_t level = white ? 255 : 0;
    return {static_cast<uint8_t>(white ? 1 : 0), level, level, level};
  }
};
using TMonochromeLookup = TFixedPaletteLookup<TBlackWhiteRule>;

#if ZAZAV_SIMD_SSE2
template <class First, class Next>
inline const TSlowColorLookup::TGroup* TSlowColorLookup::VisitGroups(uint32_t info, __m128i wide,
                                                                     First first, Next next) const {
  const TGroup* group = GroupsOf(info);
  const __m128i queryRedGreen = _mm_shuffle_epi32(wide, _MM_SHUFFLE(0, 0, 0, 0));
  const __m128i queryBlue = _mm_shuffle_epi32(wide, _MM_SHUFFLE(1, 1, 1, 1));
  // Every list has at least kMinGroups groups, walked without a branch; longer lists are rare.
  static_assert(kMinGroups == 2);
  first(KeysOf(group[0], queryRedGreen, queryBlue), group[0]);
  next(KeysOf(group[1], queryRedGreen, queryBlue), group[1]);
  const int count = GroupCount(info);
  if (count > kMinGroups) [[unlikely]] {
    for (int i = kMinGroups; i < count; ++i) {
      next(KeysOf(group[i], queryRedGreen, queryBlue), group[i]);
    }
  }
  return group;
}

inline uint32_t TSlowColorLookup::Search(uint32_t info, __m128i wide) const {
  __m128 best;
  const TGroup* group = VisitGroups(
      info, wide, [&](__m128 keys, const TGroup&) __attribute__((always_inline)) { best = keys; },
      [&](__m128 keys, const TGroup&)
          __attribute__((always_inline)) { best = _mm_min_ps(best, keys); });
  // Keys are distinct, so the minimum is one candidate's whatever the order of comparison.
  best = _mm_min_ps(best, _mm_movehl_ps(best, best));
  best = _mm_min_ps(best, _mm_shuffle_ps(best, best, _MM_SHUFFLE(1, 1, 1, 1)));
  const auto code = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(best))) & kCodeMask;
  return reinterpret_cast<const uint32_t*>(group)[code];
}

inline __m128i TSlowColorLookup::SearchSoon(uint32_t info, __m128i wide) const {
  auto packedOf = [](const TGroup& g) __attribute__((always_inline)) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(g.packed));
  };
  // Keeps per lane the smaller key and its entry.
  auto keepLess = [](__m128i & key, __m128i & packed, __m128i otherKey, __m128i otherPacked)
      __attribute__((always_inline)) {
    const __m128i less = _mm_cmplt_epi32(otherKey, key);
    key = _mm_or_si128(_mm_and_si128(less, otherKey), _mm_andnot_si128(less, key));
    packed = _mm_or_si128(_mm_and_si128(less, otherPacked), _mm_andnot_si128(less, packed));
  };
  __m128i best, bestPacked;
  VisitGroups(
      info, wide,
      [&](__m128 keys, const TGroup& g) __attribute__((always_inline)) {
        best = _mm_castps_si128(keys);
        bestPacked = packedOf(g);
      },
      [&](__m128 keys, const TGroup& g) __attribute__((always_inline)) {
        keepLess(best, bestPacked, _mm_castps_si128(keys), packedOf(g));
      });
  keepLess(best, bestPacked, _mm_shuffle_epi32(best, _MM_SHUFFLE(1, 0, 3, 2)),
           _mm_shuffle_epi32(bestPacked, _MM_SHUFFLE(1, 0, 3, 2)));
  keepLess(best, bestPacked, _mm_shuffle_epi32(best, _MM_SHUFFLE(2, 3, 0, 1)),
           _mm_shuffle_epi32(bestPacked, _MM_SHUFFLE(2, 3, 0, 1)));
  return bestPacked;
}
#endif

inline uint8_t TSlowColorLookup::Nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                                         uint8_t& outGreen, uint8_t& outBlue) {
  if (colorCount_ == 0) {  // nothing to choose from: index 0, colour unchanged
    outRed = red, outGreen = green, outBlue = blue;
    return 0;
  }
  const uint32_t info = FineCell(CellOf<kFineBits>(red, green, blue), red, green, blue);
#if ZAZAV_SIMD_SSE2
  const uint32_t chosen = Search(
      info, _mm_setr_epi16(static_cast<int16_t>(128 * red), static_cast<int16_t>(128 * green),
                           static_cast<int16_t>(128 * blue), 0, 0, 0, 0, 0));
#else
  // Key = squared distance << 8 | position in the list: the smallest key is the nearest
  // candidate, and among equally near ones the first, which has the lowest palette index.
  const TGroup* group = GroupsOf(info);
  const int count = GroupCount(info);
  int bestKey = INT32_MAX;
  for (int i = 0; i < 4 * count; ++i) {
    const uint32_t c = group[i / 4].packed[i % 4];
    const int dr = static_cast<int>(c & 0xFF) - red;
    const int dg = static_cast<int>((c >> 8) & 0xFF) - green;
    const int db = static_cast<int>((c >> 16) & 0xFF) - blue;
    const int key = (dr * dr + dg * dg + db * db) << 8 | i;
    bestKey = key < bestKey ? key : bestKey;
  }
  const auto at = static_cast<uint32_t>(bestKey) & 0xFF;
  const uint32_t chosen = group[at >> 2].packed[at & 3];
#endif
  outRed = static_cast<uint8_t>(chosen);
  outGreen = static_cast<uint8_t>(chosen >> 8);
  outBlue = static_cast<uint8_t>(chosen >> 16);
  return static_cast<uint8_t>(chosen >> 24);
}

#if ZAZAV_SIMD_SSE2
inline uint32_t TSlowColorLookup::NearestPacked(__m128i corrected8, __m128i corrected16) {
  return Search(FineCellOfLane(corrected8), _mm_slli_epi16(corrected16, 7));
}

inline __m128i TSlowColorLookup::NearestPackedSoon(__m128i corrected8, __m128i corrected16) {
  return SearchSoon(FineCellOfLane(corrected8), _mm_slli_epi16(corrected16, 7));
}
#endif

}  // namespace zazav
