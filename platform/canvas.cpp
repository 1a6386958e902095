#include "platform/canvas.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/graphic.h"
#include "platform/simd.h"
#include "platform/simd_avx2.h"

namespace zazav {

TCanvasHandle TCanvas::Handle() {
  if (handle_.alive_ == nullptr) handle_.alive_ = std::make_shared<std::atomic<bool>>(true);
  return handle_;
}

void TCanvas::ReleaseHandle() {
  if (handle_.alive_ == nullptr) return;
  handle_.alive_->store(false, std::memory_order_release);
  handle_.alive_.reset();
}

TRect TCanvas::ClipRect() const {
  return Rect(0, 0, bitmap_->Width(), bitmap_->Height());
}

void TCanvas::FillRect(const TRect& rect) {
  const TRect r = IntersectRect(rect, ClipRect());
  if (r.IsEmpty()) return;
  std::vector<uint8_t> row(static_cast<size_t>(r.Width()) * 4);
  for (int x = 0; x < r.Width(); ++x) {
    row[4 * x] = GetBValue(BrushColor);
    row[4 * x + 1] = GetGValue(BrushColor);
    row[4 * x + 2] = GetRValue(BrushColor);
    row[4 * x + 3] = 0;
  }
  for (int y = r.Top; y < r.Bottom; ++y) bitmap_->WriteRowBGRA(y, r.Left, r.Width(), row.data());
}

void TCanvas::Draw(int x, int y, TGraphic& graphic) {
  graphic.Draw(*this, Rect(x, y, x + graphic.Width(), y + graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic& graphic) {
  graphic.Draw(*this, rect);
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect) {
  StretchBlit(*bitmap_, dest, *source.bitmap_, srcRect, CopyMode);
}

TColor TCanvas::Pixel(int x, int y) const {
  return bitmap_->PixelColor(x, y);
}
void TCanvas::SetPixel(int x, int y, TColor color) {
  bitmap_->SetPixelColor(x, y, color);
}

namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

// Resampling taps of one axis: destination index d reads taps [start[d], start[d+1]).
struct AxisTaps {
  std::vector<int> start;
  std::vector<int> index;   // source pixel, clamped into the source bitmap
  std::vector<int> weight;  // sums to kWeightOne per destination pixel
};

// srcOrigin/srcLen: the source interval; srcLimit: the source bitmap's size on this axis;
// dstLen: destination pixels.
AxisTaps BuildTaps(int srcOrigin, int srcLen, int srcLimit, int dstLen) {
  AxisTaps t;
  t.start.reserve(static_cast<size_t>(dstLen) + 1);
  auto clampIndex = [&](int64_t s) {
    return static_cast<int>(std::clamp<int64_t>(srcOrigin + s, 0, srcLimit - 1));
  };
  for (int d = 0; d < dstLen; ++d) {
    t.start.push_back(static_cast<int>(t.index.size()));
    if (srcLen == dstLen) {
      t.index.push_back(clampIndex(d));
      t.weight.push_back(kWeightOne);
    } else if (srcLen > dstLen) {
      // Box filter: destination pixel d covers [d·srcLen, (d+1)·srcLen) in units of 1/dstLen.
      const int64_t lo = static_cast<int64_t>(d) * srcLen;
      const int64_t hi = lo + srcLen;
      const size_t first = t.weight.size();
      int sum = 0;
      size_t largest = first;
      for (int64_t s = lo / dstLen; s * dstLen < hi; ++s) {
        const int64_t a = std::max(lo, s * dstLen);
        const int64_t b = std::min(hi, (s + 1) * dstLen);
        const int w = static_cast<int>((b - a) * kWeightOne / srcLen);
        t.index.push_back(clampIndex(s));
        t.weight.push_back(w);
        sum += w;
        if (w > t.weight[largest]) largest = t.weight.size() - 1;
      }
      t.weight[largest] += kWeightOne - sum;
    } else {
      // Bilinear between pixel centres: x = ((2d+1)·srcLen − dstLen) / (2·dstLen).
      const int64_t num = (2 * static_cast<int64_t>(d) + 1) * srcLen - dstLen;
      const int64_t den = 2 * static_cast<int64_t>(dstLen);
      int64_t s0 = num >= 0 ? num / den : -((-num + den - 1) / den);
      const int64_t frac = num - s0 * den;  // 0 <= frac < den
      const int w1 = static_cast<int>((frac * kWeightOne + den / 2) / den);
      t.index.push_back(clampIndex(std::clamp<int64_t>(s0, 0, srcLen - 1)));
      t.weight.push_back(kWeightOne - w1);
      t.index.push_back(clampIndex(std::clamp<int64_t>(s0 + 1, 0, srcLen - 1)));
      t.weight.push_back(w1);
    }
  }
  t.start.push_back(static_cast<int>(t.index.size()));
  return t;
}

// Source rows as the stretch reads them: 24- and 32-bit rows straight from the bitmap (3 or 4
// bytes per pixel), other formats expanded to BGRA once and remembered for the next rows.
class RowSource {
 public:
  RowSource(const TBitmap& source, int x0, int count) : source_(source), x0_(x0), count_(count) {
    const int bits = StorageBitsPerPixel(source.PixelFormat());
    direct_ = bits == 24 || bits == 32;
    stride_ = bits == 24 ? 3 : 4;
    for (auto& e : entries_) e.row = -1;
  }
  int Stride() const { return stride_; }
  const uint8_t* Row(int y) {
    if (direct_) return source_.ScanLine(y) + static_cast<size_t>(stride_) * x0_;
    Entry& e = entries_[static_cast<size_t>(y) % entries_.size()];
    if (e.row != y) {
      e.data.resize(static_cast<size_t>(count_) * 4);
      source_.ReadRowBGRA(y, x0_, count_, e.data.data());
      e.row = y;
    }
    return e.data.data();
  }

 private:
  struct Entry {
    int row;
    std::vector<uint8_t> data;
  };
  const TBitmap& source_;
  int x0_, count_;
  bool direct_;
  int stride_;
  std::array<Entry, 64> entries_;
};

// Both passes work in 32-bit integers on products of 16-bit factors, taps taken in pairs whose
// two weights share one 32-bit word (low half first), so that SSE2's pmaddwd forms a pair's sum
// in one step. A tap list of odd length ends in a tap of weight 0.
//
// The vertical pass gives each channel sample in 8.8 fixed point: c = (Σ w·p + 32) >> 6, at most
// 255·256. It is stored offset by −32768 to fit a signed 16-bit sample; as the weights of every
// destination pixel sum to kWeightOne, the horizontal pass restores the offset by adding
// 32768·kWeightOne to its sum: Σ w·(c − 32768) + 2^29 = Σ w·c, which lies in 0..255·2^22.
// Every partial sum stays within ±2^29, so nothing overflows.
constexpr int32_t kSampleBias = 32768;
constexpr int kOutShift = kWeightBits + 8;
constexpr int32_t kOutRound = (kSampleBias << kWeightBits) + (1 << (kOutShift - 1));

uint32_t PairWeights(int w0, int w1) {
  return static_cast<uint32_t>(w0) | static_cast<uint32_t>(w1) << 16;
}

// out[i] = ((Σ_k w_k·rows[k][i] + 32) >> 6) − 32768 for i < n; rows holds 2·pairs rows, the
// weights of pair p are in weights[p].
void VerticalScalar(int16_t* out, const uint8_t* const* rows, const uint32_t* weights, int pairs,
                    size_t begin, size_t n) {
  for (size_t i = begin; i < n; ++i) {
    int32_t v = 0;
    for (int p = 0; p < pairs; ++p) {
      v += static_cast<int32_t>(weights[p] & 0xFFFF) * rows[2 * p][i] +
           static_cast<int32_t>(weights[p] >> 16) * rows[2 * p + 1][i];
    }
    out[i] = static_cast<int16_t>(((v + 32) >> 6) - kSampleBias);
  }
}

void VerticalPass(int16_t* out, const uint8_t* const* rows, const uint32_t* weights, int pairs,
                  size_t n) {
  size_t i = 0;
#if ZAZAV_SIMD_AVX2
  if (UseAVX2()) i = StretchVerticalAVX2(out, rows, weights, pairs, n);
#endif
#if ZAZAV_SIMD_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(32);
  const __m128i bias = _mm_set1_epi32(kSampleBias);
  for (; i + 16 <= n; i += 16) {
    __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
    for (int p = 0; p < pairs; ++p) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p] + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p + 1] + i));
      const __m128i w = _mm_set1_epi32(static_cast<int32_t>(weights[p]));
      // Bytes interleaved a0 b0 a1 b1 ..., then widened: the 16-bit pairs (a_i, b_i).
      const __m128i lo = _mm_unpacklo_epi8(a, b);
      const __m128i hi = _mm_unpackhi_epi8(a, b);
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
      acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
      acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
    }
    auto sample = [&](__m128i v) {
      return _mm_sub_epi32(_mm_srai_epi32(_mm_add_epi32(v, round), 6), bias);
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packs_epi32(sample(acc0), sample(acc1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8),
                     _mm_packs_epi32(sample(acc2), sample(acc3)));
  }
#endif
  VerticalScalar(out, rows, weights, pairs, i, n);
}

// Horizontal taps of the clipped destination pixels, `pairs` pairs per pixel: pixel x, pair p
// reads the four samples at offset[2·(x·pairs + p)] and at offset[2·(x·pairs + p) + 1] of the
// column, with the weights weight[x·pairs + p].
struct HorizontalTaps {
  int pairs = 1;
  std::vector<int32_t> offset;
  std::vector<uint32_t> weight;
  // Samples per source pixel in the column (3 or 4), and whether every pair reads neighbouring
  // pixels or gives its second tap no weight.
  int stride = 3;
  bool neighbours = false;
};

// One destination pixel in scalar code: blue, green, red.
void HorizontalPixelScalar(const int16_t* column, const int32_t* offset, const uint32_t* weight,
                           int pairs, uint8_t* out) {
  for (int ch = 0; ch < 3; ++ch) {
    int32_t v = 0;
    for (int p = 0; p < pairs; ++p) {
      v += static_cast<int32_t>(weight[p] & 0xFFFF) * column[offset[2 * p] + ch] +
           static_cast<int32_t>(weight[p] >> 16) * column[offset[2 * p + 1] + ch];
    }
    out[ch] = static_cast<uint8_t>((v + kOutRound) >> kOutShift);
  }
  out[3] = 0;
}

#if ZAZAV_SIMD_SSE2
// One destination pixel: its blue, green, red (and a fourth, meaningless) channel sums.
template <int kPairs>
inline __m128i HorizontalPixel(const int16_t* column, const int32_t* offset, const uint32_t* weight,
                               int pairs) {
  const int n = kPairs > 0 ? kPairs : pairs;
  __m128i acc = _mm_setzero_si128();
  for (int p = 0; p < n; ++p) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(column + offset[2 * p]));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(column + offset[2 * p + 1]));
    const __m128i w = _mm_set1_epi32(static_cast<int32_t>(weight[p]));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
  }
  return _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(kOutRound)), kOutShift);
}

template <int kPairs>
void HorizontalRow(const int16_t* column, const HorizontalTaps& taps, int width, uint8_t* out) {
  const int pairs = kPairs > 0 ? kPairs : taps.pairs;
  const int32_t* offset = taps.offset.data();
  const uint32_t* weight = taps.weight.data();
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  int x = 0;
  for (; x + 4 <= width; x += 4, offset += 8 * pairs, weight += 4 * pairs, out += 16) {
    const __m128i p0 = HorizontalPixel<kPairs>(column, offset, weight, pairs);
    const __m128i p1 = HorizontalPixel<kPairs>(column, offset + 2 * pairs, weight + pairs, pairs);
    const __m128i p2 =
        HorizontalPixel<kPairs>(column, offset + 4 * pairs, weight + 2 * pairs, pairs);
    const __m128i p3 =
        HorizontalPixel<kPairs>(column, offset + 6 * pairs, weight + 3 * pairs, pairs);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(bytes, colour));
  }
  for (; x < width; ++x, offset += 2 * pairs, weight += pairs, out += 4) {
    HorizontalPixelScalar(column, offset, weight, pairs, out);
  }
}
#endif

// Destination pixels as blue-green-red-0 quads.
void HorizontalPass(const int16_t* column, const HorizontalTaps& taps, int width, uint8_t* out) {
#if ZAZAV_SIMD_AVX2
  if (taps.neighbours && UseAVX2()) {
    const int done = StretchHorizontalAVX2(column, taps.offset.data(), taps.weight.data(),
                                           taps.pairs, taps.stride, width, out);
    for (int x = done; x < width; ++x) {
      HorizontalPixelScalar(column, taps.offset.data() + static_cast<size_t>(2 * x * taps.pairs),
                            taps.weight.data() + static_cast<size_t>(x * taps.pairs), taps.pairs,
                            out + 4 * static_cast<size_t>(x));
    }
    return;
  }
#endif
#if ZAZAV_SIMD_SSE2
  switch (taps.pairs) {
    case 1:
      return HorizontalRow<1>(column, taps, width, out);
    case 2:
      return HorizontalRow<2>(column, taps, width, out);
    default:
      return HorizontalRow<0>(column, taps, width, out);
  }
#else
  for (int x = 0; x < width; ++x, out += 4) {
    HorizontalPixelScalar(column, taps.offset.data() + static_cast<size_t>(2 * x * taps.pairs),
                          taps.weight.data() + static_cast<size_t>(x * taps.pairs), taps.pairs,
                          out);
  }
#endif
}

// Quads to 24-bit pixels.
void QuadsToTriples(const uint8_t* in, int count, uint8_t* out) {
  int x = 0;
  for (; x + 4 <= count; x += 4, in += 16, out += 12) {
    uint64_t q0, q1;
    std::memcpy(&q0, in, 8);
    std::memcpy(&q1, in + 8, 8);
    const uint64_t t0 = (q0 & 0xFFFFFF) | ((q0 >> 8) & 0xFFFFFF000000ull);
    const uint64_t t1 = (q1 & 0xFFFFFF) | ((q1 >> 8) & 0xFFFFFF000000ull);
    const uint64_t first = t0 | t1 << 48;
    const uint32_t second = static_cast<uint32_t>(t1 >> 16);
    std::memcpy(out, &first, 8);
    std::memcpy(out + 8, &second, 4);
  }
  for (; x < count; ++x, in += 4, out += 3) out[0] = in[0], out[1] = in[1], out[2] = in[2];
}

}  // namespace

namespace {

// A plain copy at equal sizes onto a 24- or 32-bit destination from a source region that lies
// wholly inside the source: rows are copied as they are (24-bit), with the unused byte cleared
// (32-bit), or through the colour table (8-bit), giving exactly what resampling gives at equal
// sizes. False when the case is not one of these.
bool CopyUnscaled(TBitmap& dest, const TRect& clip, const TRect& dstRect, const TBitmap& source,
                  const TRect& srcRect) {
  const int destBits = dest.BitsPerPixel();
  const int sourceBits = source.BitsPerPixel();
  if (destBits != 24 && destBits != 32) return false;
  const bool indexed = source.PixelFormat() == TPixelFormat::pf8bit;
  if (!indexed && sourceBits != destBits) return false;
  const int sx = srcRect.Left + (clip.Left - dstRect.Left);
  const int sy = srcRect.Top + (clip.Top - dstRect.Top);
  const int width = clip.Width();
  if (sx < 0 || sy < 0 || sx + width > source.Width() || sy + clip.Height() > source.Height()) {
    return false;
  }
  const size_t destBytes = static_cast<size_t>(destBits / 8);
  std::vector<TRGBQuad> table;
  if (indexed) table = source.ColorTable();
  for (int y = 0; y < clip.Height(); ++y) {
    uint8_t* out = dest.ScanLine(clip.Top + y) + static_cast<size_t>(clip.Left) * destBytes;
    const uint8_t* in = source.ScanLine(sy + y);
    if (indexed) {
      in += sx;
      for (int x = 0; x < width; ++x, out += destBytes) {
        const TRGBQuad& q = table[in[x]];
        out[0] = q.rgbBlue, out[1] = q.rgbGreen, out[2] = q.rgbRed;
        if (destBytes == 4) out[3] = 0;
      }
    } else if (destBytes == 3) {
      std::memcpy(out, in + static_cast<size_t>(sx) * 3, static_cast<size_t>(width) * 3);
    } else {
      in += static_cast<size_t>(sx) * 4;
      for (int x = 0; x < width; ++x, out += 4, in += 4) {
        out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 0;
      }
    }
  }
  return true;
}

}  // namespace

namespace {

// Rows of a picture delivered by a TRowFeed, top first, kept in a ring long enough for the rows
// one destination row reads plus one batch read ahead.
class FeedRows {
 public:
  static constexpr int kBatch = 16;
  FeedRows(TRowFeed& feed, int width, int height, int x0, int window)
      : feed_(feed), height_(height), x0_(x0), slots_(window + kBatch) {
    rowBytes_ = static_cast<size_t>(width) * 3;
    ring_.resize(static_cast<size_t>(slots_) * rowBytes_);
  }
  int Stride() const { return 3; }
  // Row y; rows are asked for in an order that never goes back more than `window` rows from the
  // furthest row asked for so far.
  const uint8_t* Row(int y) {
    while (next_ <= y) {
      const int count = std::min(kBatch, height_ - next_);
      uint8_t* rows[kBatch];
      for (int i = 0; i < count; ++i) rows[i] = Slot(next_ + i);
      feed_.ReadRows(rows, count);
      next_ += count;
    }
    return Slot(y) + static_cast<size_t>(x0_) * 3;
  }

 private:
  uint8_t* Slot(int y) { return ring_.data() + static_cast<size_t>(y % slots_) * rowBytes_; }
  TRowFeed& feed_;
  int height_;
  int x0_;
  int slots_;
  size_t rowBytes_ = 0;
  int next_ = 0;  // the next row the feed gives
  TPixelBytes ring_;
};

// A stretch of srcRect of a srcWidth × srcHeight source over dstRect of dest: its taps, worked
// out once, and the walk over the destination rows with the source rows taken from a row source.
class StretchPlan {
 public:
  StretchPlan(const TBitmap& dest, const TRect& dstRect, int srcWidth, int srcHeight,
              const TRect& srcRect)
      : dstRect_(dstRect), clip_(IntersectRect(dstRect, Rect(0, 0, dest.Width(), dest.Height()))) {
    xt_ = BuildTaps(srcRect.Left, srcRect.Width(), srcWidth, dstRect.Width());
    yt_ = BuildTaps(srcRect.Top, srcRect.Height(), srcHeight, dstRect.Height());
    // The source columns the clipped destination reads.
    const size_t dx0 = static_cast<size_t>(clip_.Left - dstRect.Left);
    const size_t dx1 = static_cast<size_t>(clip_.Right - dstRect.Left);
    int sxMin = srcWidth, sxMax = 0, mostTaps = 1;
    for (size_t d = dx0; d < dx1; ++d) {
      mostTaps = std::max(mostTaps, xt_.start[d + 1] - xt_.start[d]);
      for (int i = xt_.start[d]; i < xt_.start[d + 1]; ++i) {
        sxMin = std::min(sxMin, xt_.index[static_cast<size_t>(i)]);
        sxMax = std::max(sxMax, xt_.index[static_cast<size_t>(i)]);
      }
    }
    sxMin_ = sxMin;
    span_ = sxMax - sxMin + 1;
    mostTaps_ = mostTaps;
  }

  // The leftmost source column read and how many columns from there.
  int FirstColumn() const { return sxMin_; }
  int Columns() const { return span_; }
  // The most source rows one destination row of the clipped area reads, first to last.
  int RowWindow() const {
    int window = 1;
    for (int y = clip_.Top; y < clip_.Bottom; ++y) {
      const size_t dy = static_cast<size_t>(y - dstRect_.Top);
      int lo = INT32_MAX, hi = 0;
      for (int t = yt_.start[dy]; t < yt_.start[dy + 1]; ++t) {
        lo = std::min(lo, yt_.index[static_cast<size_t>(t)]);
        hi = std::max(hi, yt_.index[static_cast<size_t>(t)]);
      }
      window = std::max(window, hi - lo + 1);
    }
    return window;
  }

  template <class Rows>
  void Run(TBitmap& dest, Rows& rows, TCopyMode mode) const;

 private:
  TRect dstRect_, clip_;
  AxisTaps xt_, yt_;
  int sxMin_ = 0, span_ = 0, mostTaps_ = 1;
};

template <class Rows>
void StretchPlan::Run(TBitmap& dest, Rows& rows, TCopyMode mode) const {
  const int stride = rows.Stride();
  const size_t samples = static_cast<size_t>(span_) * static_cast<size_t>(stride);

  // Horizontal taps in pairs, every pixel padded with weight-0 taps to the same count.
  const size_t dx0 = static_cast<size_t>(clip_.Left - dstRect_.Left);
  const size_t dx1 = static_cast<size_t>(clip_.Right - dstRect_.Left);
  const int outWidth = clip_.Width();
  HorizontalTaps ht;
  ht.pairs = (mostTaps_ + 1) / 2;
  const size_t tapSlots = static_cast<size_t>(outWidth) * static_cast<size_t>(2 * ht.pairs);
  ht.offset.resize(tapSlots);
  ht.weight.resize(tapSlots / 2);
  for (size_t d = dx0; d < dx1; ++d) {
    const size_t slot = (d - dx0) * static_cast<size_t>(2 * ht.pairs);
    const int first = xt_.start[d], count = xt_.start[d + 1] - first;
    int w[2] = {0, 0};
    for (int k = 0; k < 2 * ht.pairs; ++k) {
      const size_t tap = static_cast<size_t>(first + std::min(k, count - 1));
      ht.offset[slot + static_cast<size_t>(k)] = (xt_.index[tap] - sxMin_) * stride;
      w[k & 1] = k < count ? xt_.weight[tap] : 0;
      if (k & 1) ht.weight[(slot + static_cast<size_t>(k)) / 2] = PairWeights(w[0], w[1]);
    }
  }

  ht.stride = stride;
  ht.neighbours = true;
  for (size_t i = 0; i < ht.weight.size(); ++i) {
    ht.neighbours = ht.neighbours && (ht.offset[2 * i + 1] == ht.offset[2 * i] + stride ||
                                      (ht.weight[i] >> 16) == 0);
  }

  // The column has room for the samples read past the last pixel: the fourth of a 24-bit pixel,
  // and the eight read from a pair's first tap.
  std::vector<int16_t> column(samples + 8, 0);
  std::vector<uint8_t> out(static_cast<size_t>(outWidth) * 4);
  std::vector<uint8_t> under(mode == TCopyMode::cmSrcCopy ? 0 : out.size());
  std::vector<const uint8_t*> rowPointers;
  std::vector<uint32_t> rowWeights;
  const int destBits = StorageBitsPerPixel(dest.PixelFormat());

  for (int y = clip_.Top; y < clip_.Bottom; ++y) {
    const size_t dy = static_cast<size_t>(y - dstRect_.Top);
    // Vertical pass over the rows of non-zero weight.
    rowPointers.clear();
    rowWeights.clear();
    int pending = -1;
    for (int t = yt_.start[dy]; t < yt_.start[dy + 1]; ++t) {
      const int w = yt_.weight[static_cast<size_t>(t)];
      if (w == 0) continue;
      rowPointers.push_back(rows.Row(yt_.index[static_cast<size_t>(t)]));
      if (pending < 0) {
        pending = w;
      } else {
        rowWeights.push_back(PairWeights(pending, w));
        pending = -1;
      }
    }
    if (rowPointers.empty()) {
      rowPointers.push_back(rows.Row(yt_.index[static_cast<size_t>(yt_.start[dy])]));
      pending = 0;
    }
    if (pending >= 0) {
      rowPointers.push_back(rowPointers.back());
      rowWeights.push_back(PairWeights(pending, 0));
    }
    VerticalPass(column.data(), rowPointers.data(), rowWeights.data(),
                 static_cast<int>(rowWeights.size()), samples);
    HorizontalPass(column.data(), ht, outWidth, out.data());

    if (mode != TCopyMode::cmSrcCopy) {
      dest.ReadRowBGRA(y, clip_.Left, outWidth, under.data());
      for (size_t i = 0; i < out.size(); ++i) {
        out[i] = mode == TCopyMode::cmSrcInvert ? static_cast<uint8_t>(out[i] ^ under[i])
                 : mode == TCopyMode::cmSrcAnd  ? static_cast<uint8_t>(out[i] & under[i])
                                                : static_cast<uint8_t>(out[i] | under[i]);
      }
    }
    if (destBits == 24) {
      QuadsToTriples(out.data(), outWidth, dest.ScanLine(y) + 3 * static_cast<size_t>(clip_.Left));
    } else if (destBits == 32) {
      std::memcpy(dest.ScanLine(y) + 4 * static_cast<size_t>(clip_.Left), out.data(), out.size());
    } else {
      dest.WriteRowBGRA(y, clip_.Left, outWidth, out.data());
    }
  }
}

}  // namespace

void StretchBlit(TBitmap& dest, const TRect& dstRect, const TBitmap& source, const TRect& srcRect,
                 TCopyMode mode) {
  if (dest.Empty() || source.Empty() || dstRect.IsEmpty() || srcRect.IsEmpty()) return;
  const TRect clip = IntersectRect(dstRect, Rect(0, 0, dest.Width(), dest.Height()));
  if (clip.IsEmpty()) return;
  if (mode == TCopyMode::cmSrcCopy && srcRect.Width() == dstRect.Width() &&
      srcRect.Height() == dstRect.Height() && CopyUnscaled(dest, clip, dstRect, source, srcRect)) {
    return;
  }
  const StretchPlan plan(dest, dstRect, source.Width(), source.Height(), srcRect);
  RowSource rows(source, plan.FirstColumn(), plan.Columns());
  plan.Run(dest, rows, mode);
}

void StretchBlitRows(TBitmap& dest, const TRect& dstRect, int width, int height, TRowFeed& feed,
                     TCopyMode mode) {
  if (width <= 0 || height <= 0) return;
  CheckBitmapSize(width, height);
  if (dest.Empty() || dstRect.IsEmpty()) return;
  const TRect clip = IntersectRect(dstRect, Rect(0, 0, dest.Width(), dest.Height()));
  if (clip.IsEmpty()) return;
  const StretchPlan plan(dest, dstRect, width, height, Rect(0, 0, width, height));
  FeedRows rows(feed, width, height, plan.FirstColumn(), plan.RowWindow());
  plan.Run(dest, rows, mode);
}

void MaskedStretchBlit(TBitmap& dest, const TRect& dstRect, const TBitmap& source,
                       const TRect& srcRect, const TBitmap& mask) {
  if (mask.PixelFormat() != TPixelFormat::pf1bit || mask.Width() != source.Width() ||
      mask.Height() != source.Height()) {
    throw EInvalidGraphicOperation("Mask must be a 1-bit bitmap of the source's size");
  }
  if (dest.Empty() || source.Empty() || dstRect.IsEmpty() || srcRect.IsEmpty()) return;
  const TRect clip = IntersectRect(dstRect, Rect(0, 0, dest.Width(), dest.Height()));
  if (clip.IsEmpty()) return;

  // The stretched source for the clipped area, made exactly as StretchBlit makes it.
  TBitmap stretched(clip.Width(), clip.Height(), TPixelFormat::pf32bit);
  StretchBlit(stretched,
              Rect(dstRect.Left - clip.Left, dstRect.Top - clip.Top, dstRect.Right - clip.Left,
                   dstRect.Bottom - clip.Top),
              source, srcRect);

  // Nearest mask sample of a destination offset d on an axis: the source pixel under d's centre.
  auto sample = [](int d, int srcOrigin, int srcLen, int dstLen, int limit) {
    const int64_t s = srcOrigin + (2 * int64_t{d} + 1) * srcLen / (2 * int64_t{dstLen});
    return static_cast<int>(std::clamp<int64_t>(s, 0, limit - 1));
  };
  std::vector<int> maskX(static_cast<size_t>(clip.Width()));
  for (int x = clip.Left; x < clip.Right; ++x) {
    maskX[static_cast<size_t>(x - clip.Left)] =
        sample(x - dstRect.Left, srcRect.Left, srcRect.Width(), dstRect.Width(), mask.Width());
  }
  for (int y = clip.Top; y < clip.Bottom; ++y) {
    const uint8_t* bits = mask.ScanLine(
        sample(y - dstRect.Top, srcRect.Top, srcRect.Height(), dstRect.Height(), mask.Height()));
    const uint8_t* row = stretched.ScanLine(y - clip.Top);
    // Write each run of opaque pixels; kept pixels are never rewritten.
    int x = 0;
    const int width = clip.Width();
    auto opaque = [&](int i) {
      const int m = maskX[static_cast<size_t>(i)];
      return ((bits[m >> 3] >> (7 - (m & 7))) & 1) == 0;
    };
    while (x < width) {
      while (x < width && !opaque(x)) ++x;
      const int start = x;
      while (x < width && opaque(x)) ++x;
      if (x > start) dest.WriteRowBGRA(y, clip.Left + start, x - start, row + 4 * start);
    }
  }
}

}  // namespace zazav
