#include "colorreduce/dither.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/simd.h"

namespace zazav {

namespace {

inline uint8_t Clamp255(int v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// v + (gathered + sum / 2) ÷ sum, the division truncating toward zero, clamped to 0–255.
inline uint8_t Corrected(int v, int32_t gathered, int sum) {
  return Clamp255(v + (gathered + sum / 2) / sum);
}

// The part of error that a ditherer of `strength` passes on, rounded to the nearest level.
inline int ScaledError(int error, int strength) {
  return (error * strength + kFullDitherStrength / 2) >> 6;
}
static_assert(kFullDitherStrength == 1 << 6);

// entry += weight × error, for the three channels.
inline void Add(int32_t* entry, int weight, const int32_t error[3]) {
  entry[0] += weight * error[0];
  entry[1] += weight * error[1];
  entry[2] += weight * error[2];
}

// Walks one row with a lookup of a known concrete kind, so that its search is inlined.
template <class Ditherer, class Lookup>
void RowLoop(Ditherer& ditherer, Lookup& lookup, const uint8_t* source, uint8_t* dest) {
  const int width = ditherer.RowLength();
  uint8_t r, g, b;
  for (int column = ditherer.CurrentColumn(); column >= 0 && column < width;
       column = ditherer.CurrentColumn()) {
    const uint8_t* p = source + 3 * column;
    dest[column] = ditherer.Step(lookup, p[2], p[1], p[0], r, g, b);
  }
}

template <class Lookup>
void RowLoop(TKernelDitherer& ditherer, Lookup& lookup, const uint8_t* source, uint8_t* dest) {
  ditherer.Row(lookup, source, dest);
}

template <class Ditherer>
void DispatchRow(Ditherer& ditherer, const uint8_t* source, uint8_t* dest) {
  TColorLookup& lookup = ditherer.ColorSource();
  switch (lookup.Kind()) {
    case TLookupKind::lkSlow:
      RowLoop(ditherer, static_cast<TSlowColorLookup&>(lookup), source, dest);
      break;
    case TLookupKind::lkNetscape:
      RowLoop(ditherer, static_cast<TNetscapeColorLookup&>(lookup), source, dest);
      break;
    case TLookupKind::lkGrayScale:
      RowLoop(ditherer, static_cast<TGrayScaleLookup&>(lookup), source, dest);
      break;
    case TLookupKind::lkMonochrome:
      RowLoop(ditherer, static_cast<TMonochromeLookup&>(lookup), source, dest);
      break;
    case TLookupKind::lkOther:
      RowLoop(ditherer, lookup, source, dest);
      break;
  }
}

// The no-diffusion kind as a Step, for the row loop.
struct NearestStepper {
  TDitherEngine& engine;
  int RowLength() const { return engine.RowLength(); }
  int CurrentColumn() const { return engine.CurrentColumn(); }
  TColorLookup& ColorSource() const { return engine.ColorSource(); }
  template <class Lookup>
  uint8_t Step(Lookup& lookup, uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
               uint8_t& outGreen, uint8_t& outBlue) {
    const uint8_t index = lookup.Nearest(red, green, blue, outRed, outGreen, outBlue);
    engine.AdvanceColumn();
    return index;
  }
};

}  // namespace

// --- TDitherEngine ----------------------------------------------------------------------------

TDitherEngine::TDitherEngine(int width, TColorLookup& lookup)
    : colorSource_(&lookup), rowLength_(std::max(width, 0)) {}

uint8_t TDitherEngine::DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                                   uint8_t& outGreen, uint8_t& outBlue) {
  return LookupStep(*colorSource_, red, green, blue, outRed, outGreen, outBlue);
}

void TDitherEngine::NextRow() {
  scanStep_ = -scanStep_;
  currentColumn_ = FirstColumn();
}

void TDitherEngine::DitherRow(const uint8_t* source, uint8_t* dest) {
  NearestStepper stepper{*this};
  DispatchRow(stepper, source, dest);
}

// --- TErrorRows -------------------------------------------------------------------------------

TErrorRows::TErrorRows(int rows, int width, int margin)
    : entries_(std::max(width, 0) + 2 * margin), margin_(margin) {
  storage_.assign(static_cast<size_t>(rows) * static_cast<size_t>(entries_) * kStride, 0);
  for (int row = 0; row < rows; ++row) {
    rows_.push_back(storage_.data() + static_cast<size_t>(row) * entries_ * kStride);
  }
}

void TErrorRows::Rotate() {
  std::memset(rows_.front(), 0, static_cast<size_t>(entries_) * kStride * sizeof(int32_t));
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
}

// --- TKernelDitherer --------------------------------------------------------------------------

namespace {

int KernelRows(const TDiffusionKernel& kernel) {
  int rows = 1;
  for (const TDiffusionWeight& w : kernel.weights) rows = std::max(rows, w.dy + 1);
  return rows;
}

int KernelMargin(const TDiffusionKernel& kernel) {
  int margin = 0;
  for (const TDiffusionWeight& w : kernel.weights) margin = std::max(margin, std::abs(w.dx));
  return margin;
}

bool IsFloydSteinberg(const TDiffusionKernel& kernel) {
  return kernel.sum == 16 && std::ranges::equal(kernel.weights, kFloydSteinbergWeights);
}

}  // namespace

TKernelDitherer::TKernelDitherer(int width, TColorLookup& lookup, const TDiffusionKernel& kernel)
    : TDitherEngine(width, lookup),
      kernel_(kernel),
      floydSteinberg_(IsFloydSteinberg(kernel)),
      rows_(floydSteinberg_ ? 0 : KernelRows(kernel), width, KernelMargin(kernel)),
      nextRowErrors_(floydSteinberg_ ? 4 * (static_cast<size_t>(rowLength_) + 2) : 0, 0) {
  if (!floydSteinberg_) AimWeights();
}

void TKernelDitherer::SetStrength(int strength) {
  strength_ = std::clamp(strength, 0, kFullDitherStrength);
}

void TKernelDitherer::AimWeights() {
  offsets_.clear();
  for (const TDiffusionWeight& w : kernel_.weights) {
    offsets_.push_back(TErrorRows::kStride * w.dx * scanStep_);
  }
}

template <class Lookup>
uint8_t TKernelDitherer::Step(Lookup& lookup, uint8_t red, uint8_t green, uint8_t blue,
                              uint8_t& outRed, uint8_t& outGreen, uint8_t& outBlue) {
  int32_t* entry = rows_.At(0, cursor_);
  const int sum = kernel_.sum;
  const uint8_t r = Corrected(red, entry[0], sum);
  const uint8_t g = Corrected(green, entry[1], sum);
  const uint8_t b = Corrected(blue, entry[2], sum);
  const uint8_t index = LookupStep(lookup, r, g, b, outRed, outGreen, outBlue);
  int32_t error[3] = {r - outRed, g - outGreen, b - outBlue};
  if (strength_ != kFullDitherStrength) {
    for (int32_t& e : error) e = ScaledError(e, strength_);
  }
  if (error[0] | error[1] | error[2]) {
    for (size_t i = 0; i < offsets_.size(); ++i) {
      const TDiffusionWeight& w = kernel_.weights[i];
      Add(rows_.At(w.dy, cursor_) + offsets_[i], w.weight, error);
    }
  }
  cursor_ += scanStep_;
  return index;
}

template <class Lookup>
uint8_t TKernelDitherer::FloydSteinbergStep(Lookup& lookup, uint8_t red, uint8_t green,
                                            uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                                            uint8_t& outBlue) {
  int16_t* entry = EntryAt(cursor_);
  const uint8_t r = Corrected(red, entry[0] + carryAhead_[0], 16);
  const uint8_t g = Corrected(green, entry[1] + carryAhead_[1], 16);
  const uint8_t b = Corrected(blue, entry[2] + carryAhead_[2], 16);
  const uint8_t index = LookupStep(lookup, r, g, b, outRed, outGreen, outBlue);
  int error[3] = {r - outRed, g - outGreen, b - outBlue};
  if (strength_ != kFullDitherStrength) {
    for (int& e : error) e = ScaledError(e, strength_);
  }
  // The entry behind is complete: 1 from two columns behind, 5 from one behind, 3 from here.
  int16_t* behind = entry - 4 * scanStep_;
  for (int c = 0; c < 3; ++c) {
    behind[c] = static_cast<int16_t>(carryBelowBehind_[c] + 3 * error[c]);
    carryBelowBehind_[c] = static_cast<int16_t>(carryBelow_[c] + 5 * error[c]);
    carryBelow_[c] = static_cast<int16_t>(error[c]);
    carryAhead_[c] = static_cast<int16_t>(7 * error[c]);
  }
  cursor_ += scanStep_;
  return index;
}

#if ZAZAV_SIMD_SSE2
// Floyd–Steinberg's walk along a row in registers. The three channels sit side by side in the
// 16-bit lanes red, green, blue of one register. The fourth lane carries no colour: its bias of
// −16384 keeps it far below zero whatever error lands there (at most 9 × 255 in magnitude), so that
// its corrected byte is always 0. Everything is inline and nothing of a chain has its address
// taken, so that several chains walked side by side stay in registers.
struct TKernelDitherer::TChain {
  int16_t* entry;
  const uint8_t* pixel;
  uint8_t* out;
  // Carries below in the low and high halves: the entry behind gets 5 × the last error plus
  // 1 × the one before; the entry under the last pixel gets 1 × the last error, which is the high
  // half itself.
  __m128i carries;
  // Gathered error of the pixel at hand, bias included: its entry plus 7 × the last error.
  __m128i gathered;
  // The ditherer's strength in every lane, and whether it is below full.
  __m128i strength;
  bool weakened;

  [[gnu::always_inline]] static __m128i Load(const int16_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  }
  [[gnu::always_inline]] static void Store(int16_t* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  }
  [[gnu::always_inline]] static __m128i Bias() {
    return _mm_setr_epi16(8, 8, 8, -16384, 0, 0, 0, 0);
  }
  // The blue-green-red pixel at p as red, green, blue in 16-bit lanes. kWide reads four bytes,
  // which only a pixel before the row's last may do, and leaves the fourth in the fourth lane; the
  // bias keeps that lane's corrected byte 0 all the same.
  template <bool kWide>
  [[gnu::always_inline]] static __m128i Source(const uint8_t* p) {
    if constexpr (kWide) {
      uint32_t bgrx;
      std::memcpy(&bgrx, p, 4);
      return _mm_shufflelo_epi16(
          _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bgrx)), _mm_setzero_si128()),
          _MM_SHUFFLE(3, 0, 1, 2));
    } else {
      return _mm_unpacklo_epi8(_mm_cvtsi32_si128(p[2] | p[1] << 8 | p[0] << 16),
                               _mm_setzero_si128());
    }
  }
  // Of `count` pixels walked by `step` from `column` in a row of `rowLength`: how many come first
  // that are the row's last pixel (0 or 1), and where the pixels before the row's last end; those
  // between may read four bytes.
  [[gnu::always_inline]] static void WideSpan(int column, int count, int step, int rowLength,
                                              int& wideBegin, int& wideEnd) {
    wideBegin = count > 0 && step < 0 && column == rowLength - 1 ? 1 : 0;
    wideEnd = count > 0 && step > 0 && column + count == rowLength ? count - 1 : count;
  }

  // Starts at the ditherer's cursor with the pixel at `at`, its index going to `to`.
  [[gnu::always_inline]] TChain(TKernelDitherer& d, const uint8_t* at, uint8_t* to)
      : entry(d.EntryAt(d.cursor_)),
        pixel(at),
        out(to),
        carries(_mm_unpacklo_epi64(Load(d.carryBelowBehind_), Load(d.carryBelow_))),
        gathered(_mm_add_epi16(_mm_add_epi16(Load(entry), Bias()), Load(d.carryAhead_))),
        strength(_mm_set1_epi16(static_cast<int16_t>(d.strength_))),
        weakened(d.strength_ != kFullDitherStrength) {}

  // Dithers the pixel at hand and moves on by `step`. With kSoon the exact lookup is asked for the
  // answer in fewest dependent steps, else for the one with the least work.
  // kMayWeaken false leaves out the check for a strength below full, for walks where none is.
  template <bool kSoon, bool kWide, bool kMayWeaken = true, class Lookup>
  [[gnu::always_inline]] void Step(Lookup& lookup, int step) {
    const __m128i zero = _mm_setzero_si128();
    const int entryStep = 4 * step;
    // v + (gathered + 8) ÷ 16 truncating toward zero: v + (gathered + 15 if negative) >> 4, as
    // `gathered` already holds the bias. In the colour lanes |gathered| < 4096, so its top four
    // bits are 15 exactly when it is negative. The saturating pack clamps to 0–255.
    const __m128i roundUp = _mm_srli_epi16(gathered, 12);
    const __m128i corrected8 = _mm_packus_epi16(
        _mm_add_epi16(Source<kWide>(pixel), _mm_srai_epi16(_mm_add_epi16(gathered, roundUp), 4)),
        zero);
    const __m128i corrected = _mm_unpacklo_epi8(corrected8, zero);
    __m128i chosen;  // red | green << 8 | blue << 16 | index << 24 in the low lane
    if constexpr (std::is_same_v<Lookup, TSlowColorLookup> && kSoon) {
      chosen = lookup.NearestPackedSoon(corrected8, corrected);
    } else if constexpr (std::is_same_v<Lookup, TSlowColorLookup>) {
      chosen = _mm_cvtsi32_si128(static_cast<int>(lookup.NearestPacked(corrected8, corrected)));
    } else {
      const auto c = static_cast<uint32_t>(_mm_cvtsi128_si32(corrected8));
      uint8_t outR, outG, outB;
      const uint8_t index = lookup.Nearest(static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                           static_cast<uint8_t>(c >> 16), outR, outG, outB);
      chosen = _mm_cvtsi32_si128(
          static_cast<int>(outR | outG << 8 | outB << 16 | static_cast<uint32_t>(index) << 24));
    }
    *out = static_cast<uint8_t>(static_cast<uint32_t>(_mm_cvtsi128_si32(chosen)) >> 24);
    // The index only reaches the colourless fourth lane.
    __m128i error = _mm_sub_epi16(corrected, _mm_unpacklo_epi8(chosen, zero));
    if (kMayWeaken && weakened) {  // ScaledError lane by lane: |error| × strength stays below 2^14
      error = _mm_srai_epi16(
          _mm_add_epi16(_mm_mullo_epi16(error, strength), _mm_set1_epi16(kFullDitherStrength / 2)),
          6);
    }
    const __m128i nextEntry = _mm_add_epi16(Load(entry + entryStep), Bias());
    gathered = _mm_add_epi16(nextEntry, _mm_sub_epi16(_mm_slli_epi16(error, 3), error));  // + 7e
    // The entry behind is complete with 3e; the one under this pixel has 5e so far, and the one
    // under the next pixel e.
    const __m128i errors = _mm_unpacklo_epi64(error, error);
    const __m128i sums =
        _mm_add_epi16(carries, _mm_mullo_epi16(errors, _mm_setr_epi16(3, 3, 3, 3, 5, 5, 5, 5)));
    Store(entry - entryStep, sums);
    carries = _mm_unpackhi_epi64(sums, errors);
    entry += entryStep;
    pixel += 3 * step;
    out += step;
  }

  // Keeps the carries for the next call and moves the ditherer past `count` pixels.
  [[gnu::always_inline]] void Finish(TKernelDitherer& d, int count) const {
    const __m128i below = _mm_unpackhi_epi64(carries, carries);
    Store(d.carryAhead_, _mm_sub_epi16(_mm_slli_epi16(below, 3), below));  // 7e
    Store(d.carryBelow_, below);
    Store(d.carryBelowBehind_, carries);
    d.cursor_ += count * d.scanStep_;
    d.currentColumn_ += count * d.scanStep_;
  }
};

// The rows of sizeof...(K) ditherers walked side by side, one step of each in turn. Every
// ditherer walks in registers, asks an exact lookup with colours and stands at the same column of
// equally long rows walked the same way.
template <size_t... K>
void TKernelDitherer::WalkSideBySide(std::index_sequence<K...>, TKernelDitherer* const* ditherers,
                                     const uint8_t* const* sources, uint8_t* const* dests,
                                     int count) {
  const int step = ditherers[0]->ScanStep();
  const int column = ditherers[0]->CurrentColumn();
  TSlowColorLookup* const lookups[] = {
      &static_cast<TSlowColorLookup&>(ditherers[K]->ColorSource())...};
  TChain chains[] = {TChain(*ditherers[K], sources[K] + 3 * column, dests[K] + column)...};
  // One or two chains leave the processor waiting for each answer; three or four keep it busy,
  // and then the search with the least work gets through most.
  constexpr bool kSoon = sizeof...(K) <= 2;
  int wideBegin, wideEnd;
  TChain::WideSpan(column, count, step, ditherers[0]->RowLength(), wideBegin, wideEnd);
  int i = 0;
  for (; i < wideBegin; ++i) (chains[K].template Step<kSoon, false>(*lookups[K], step), ...);
  if ((chains[K].weakened || ...)) {
    for (; i < wideEnd; ++i) (chains[K].template Step<kSoon, true>(*lookups[K], step), ...);
  } else {
    for (; i < wideEnd; ++i) (chains[K].template Step<kSoon, true, false>(*lookups[K], step), ...);
  }
  for (; i < count; ++i) (chains[K].template Step<kSoon, false>(*lookups[K], step), ...);
  (chains[K].Finish(*ditherers[K], count), ...);
}
#endif

template <class Lookup>
void TKernelDitherer::Row(Lookup& lookup, const uint8_t* source, uint8_t* dest) {
  const int column = currentColumn_;
  if (column < 0 || column >= rowLength_) return;
  const int count = scanStep_ > 0 ? rowLength_ - column : column + 1;
  const uint8_t* pixel = source + 3 * column;
  uint8_t* out = dest + column;
  if (floydSteinberg_) {
#if ZAZAV_SIMD_SSE2
    // The exact lookup's vector search needs colours to choose from.
    bool inLanes = true;
    if constexpr (std::is_same_v<Lookup, TSlowColorLookup>) inLanes = lookup.ColorCount() > 0;
    if (inLanes) {
      TChain chain(*this, pixel, out);
      int wideBegin, wideEnd;
      TChain::WideSpan(column, count, scanStep_, rowLength_, wideBegin, wideEnd);
      int i = 0;
      for (; i < wideBegin; ++i) chain.Step<true, false>(lookup, scanStep_);
      for (; i < wideEnd; ++i) chain.Step<true, true>(lookup, scanStep_);
      for (; i < count; ++i) chain.Step<true, false>(lookup, scanStep_);
      chain.Finish(*this, count);
      return;
    }
#endif
    for (int i = 0; i < count; ++i, pixel += 3 * scanStep_, out += scanStep_) {
      uint8_t r, g, b;
      *out = FloydSteinbergStep(lookup, pixel[2], pixel[1], pixel[0], r, g, b);
    }
    return;
  }
  for (int i = 0; i < count; ++i, pixel += 3 * scanStep_, out += scanStep_) {
    uint8_t r, g, b;
    *out = Step(lookup, pixel[2], pixel[1], pixel[0], r, g, b);
  }
}

uint8_t TKernelDitherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed,
                                     uint8_t& outGreen, uint8_t& outBlue) {
  if (floydSteinberg_) {
    return FloydSteinbergStep(*colorSource_, red, green, blue, outRed, outGreen, outBlue);
  }
  return Step(*colorSource_, red, green, blue, outRed, outGreen, outBlue);
}

void TKernelDitherer::NextRow() {
  if (floydSteinberg_) {
    // The last pixel's own entry (where the cursor last stood) gets what was gathered below it.
    int16_t* last = EntryAt(cursor_ - scanStep_);
    for (int c = 0; c < 3; ++c) {
      last[c] = carryBelowBehind_[c];
      carryAhead_[c] = carryBelow_[c] = carryBelowBehind_[c] = 0;
    }
  } else {
    rows_.Rotate();
  }
  TDitherEngine::NextRow();
  if (!floydSteinberg_) AimWeights();
  cursor_ = currentColumn_;
}

void TKernelDitherer::DitherRow(const uint8_t* source, uint8_t* dest) {
  DispatchRow(*this, source, dest);
}

void DitherRowGroup(std::span<TKernelDitherer* const> ditherers,
                    std::span<const uint8_t* const> sources, std::span<uint8_t* const> dests) {
  const size_t n = std::min({ditherers.size(), sources.size(), dests.size()});
  if (n == 0) return;
#if ZAZAV_SIMD_SSE2
  const TKernelDitherer& first = *ditherers[0];
  const bool together = std::all_of(ditherers.begin(), ditherers.begin() + n, [&](auto* d) {
    const TColorLookup& lookup = d->ColorSource();
    return d->floydSteinberg_ && lookup.Kind() == TLookupKind::lkSlow && lookup.ColorCount() > 0 &&
           d->rowLength_ == first.rowLength_ && d->currentColumn_ == first.currentColumn_ &&
           d->scanStep_ == first.scanStep_;
  });
  if (together) {
    const int column = first.currentColumn_;
    if (column < 0 || column >= first.rowLength_) return;
    const int count = first.scanStep_ > 0 ? first.rowLength_ - column : column + 1;
    // More rows than chains are walked in nearly equal runs.
    const size_t runs = (n + kMaxDitherChains - 1) / kMaxDitherChains;
    for (size_t run = 0, at = 0; run < runs; ++run) {
      const size_t length = (n - at) / (runs - run);
      TKernelDitherer* const* d = ditherers.data() + at;
      const uint8_t* const* s = sources.data() + at;
      uint8_t* const* o = dests.data() + at;
      switch (length) {
        case 1:
          TKernelDitherer::WalkSideBySide(std::make_index_sequence<1>(), d, s, o, count);
          break;
        case 2:
          TKernelDitherer::WalkSideBySide(std::make_index_sequence<2>(), d, s, o, count);
          break;
        case 3:
          TKernelDitherer::WalkSideBySide(std::make_index_sequence<3>(), d, s, o, count);
          break;
        default:
          static_assert(kMaxDitherChains == 4);
          TKernelDitherer::WalkSideBySide(std::make_index_sequence<4>(), d, s, o, count);
          break;
      }
      at += length;
    }
    return;
  }
#endif
  for (size_t i = 0; i < n; ++i) ditherers[i]->DitherRow(sources[i], dests[i]);
}

void DitherRowPair(TKernelDitherer& a, const uint8_t* sourceA, uint8_t* destA, TKernelDitherer& b,
                   const uint8_t* sourceB, uint8_t* destB) {
  TKernelDitherer* const ditherers[] = {&a, &b};
  const uint8_t* const sources[] = {sourceA, sourceB};
  uint8_t* const dests[] = {destA, destB};
  DitherRowGroup(ditherers, sources, dests);
}

// --- the kinds --------------------------------------------------------------------------------

namespace {

constexpr TDiffusionWeight kStuckiWeights[] = {
    {0, 1, 8},  {0, 2, 4},                                    //
    {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},  //
    {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}};
constexpr TDiffusionWeight kSierraWeights[] = {{0, 1, 5},  {0, 2, 3},  //
                                               {1, -2, 2}, {1, -1, 4}, {1, 0, 5},
                                               {1, 1, 4},  {1, 2, 2},  //
                                               {2, -1, 2}, {2, 0, 3},  {2, 1, 2}};
constexpr TDiffusionWeight kJaJuNiWeights[] = {
    {0, 1, 7},  {0, 2, 5},                                    //
    {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},  //
    {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}};
constexpr TDiffusionWeight kSteveArcheWeights[] = {
    {0, 2, 32},                                        //
    {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},  //
    {2, -2, 12}, {2, 0, 26},  {2, 2, 12},              //
    {3, -3, 5},  {3, -1, 12}, {3, 1, 12}, {3, 3, 5}};
constexpr TDiffusionWeight kBurkesWeights[] = {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4},
                                               {1, 0, 8}, {1, 1, 4}, {1, 2, 2}};

}  // namespace

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup& lookup)
    : TKernelDitherer(width, lookup, {16, kFloydSteinbergWeights}) {}

TStuckiDitherer::TStuckiDitherer(int width, TColorLookup& lookup)
    : TKernelDitherer(width, lookup, {42, kStuckiWeights}) {}

TSierraDitherer::TSierraDitherer(int width, TColorLookup& lookup)
    : TKernelDitherer(width, lookup, {32, kSierraWeights}) {}

TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup& lookup)
    : TKernelDitherer(width, lookup, {48, kJaJuNiWeights}) {}

TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup& lookup)
    : TKernelDitherer(width, lookup, {200, kSteveArcheWeights}) {}

TBurkesDitherer::TBurkesDitherer(int width, TColorLookup& lookup)
    : TKernelDitherer(width, lookup, {32, kBurkesWeights}) {}

// --- factory ----------------------------------------------------------------------------------

std::unique_ptr<TDitherEngine> CreateDitherer(TDitherKind kind, int width, TColorLookup& lookup) {
  switch (kind) {
    case TDitherKind::dkNearest:
      return std::make_unique<TDitherEngine>(width, lookup);
    case TDitherKind::dkFloydSteinberg:
      return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case TDitherKind::dkStucki:
      return std::make_unique<TStuckiDitherer>(width, lookup);
    case TDitherKind::dkSierra:
      return std::make_unique<TSierraDitherer>(width, lookup);
    case TDitherKind::dkJaJuNi:
      return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case TDitherKind::dkSteveArche:
      return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case TDitherKind::dkBurkes:
      return std::make_unique<TBurkesDitherer>(width, lookup);
  }
  return nullptr;
}

}  // namespace zazav
