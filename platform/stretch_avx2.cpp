// The stretch's AVX2 kernels; this file alone is compiled with -mavx2.
#include "platform/simd_avx2.h"

#if ZAZAV_SIMD_AVX2
#include <immintrin.h>

namespace zazav {

namespace {

// out[i] = ((Σ_k w_k·rows[k][i] + 32) >> 6) − 32768, 16 samples a step: the bytes of a row pair
// are widened to 16 bits and interleaved (a_i, b_i) within each 128-bit half, multiplied and added
// with the pair's weights, and packed back in order. kPairs > 0 fixes the number of pairs, so that
// the rows and weights stay in registers.
template <int kPairs>
size_t Vertical(int16_t* out, const uint8_t* const* rows, const uint32_t* weights, int pairs,
                size_t n) {
  const int count = kPairs > 0 ? kPairs : pairs;
  const __m256i round = _mm256_set1_epi32(32);
  const __m256i bias = _mm256_set1_epi32(32768);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
    for (int p = 0; p < count; ++p) {
      const __m256i a =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p] + i)));
      const __m256i b = _mm256_cvtepu8_epi16(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * p + 1] + i)));
      const __m256i w = _mm256_set1_epi32(static_cast<int32_t>(weights[p]));
      // Samples 0–3 | 8–11 and 4–7 | 12–15.
      low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
      high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
    }
    auto sample = [&](__m256i v) {
      return _mm256_sub_epi32(_mm256_srai_epi32(_mm256_add_epi32(v, round), 6), bias);
    };
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_packs_epi32(sample(low), sample(high)));
  }
  return i;
}

// Channel sums of destination pixels x and x + 1 (low and high half): each pair's two taps are
// loaded in one go, their samples of each channel put side by side, and multiplied and added with
// the pair's weights.
template <int kPairs>
__m256i PixelPair(const int16_t* column, const int32_t* offset, const uint32_t* weight, int pairs,
                  __m256i together) {
  const int count = kPairs > 0 ? kPairs : pairs;
  __m256i acc = _mm256_setzero_si256();
  for (int p = 0; p < count; ++p) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + offset[2 * p]));
    const __m128i second =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + offset[2 * (count + p)]));
    const __m256i taps = _mm256_shuffle_epi8(
        _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1), together);
    const __m256i w = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_set1_epi32(static_cast<int32_t>(weight[p]))),
        _mm_set1_epi32(static_cast<int32_t>(weight[count + p])), 1);
    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(taps, w));
  }
  // (Σ + 2^29 + 2^21) >> 22: the bias of the vertical pass restored, rounded.
  return _mm256_srai_epi32(_mm256_add_epi32(acc, _mm256_set1_epi32((32768 << 14) + (1 << 21))), 22);
}

template <int kPairs>
int Horizontal(const int16_t* column, const int32_t* offset, const uint32_t* weight, int pairs,
               int stride, int width, uint8_t* out) {
  const int count = kPairs > 0 ? kPairs : pairs;
  // Per channel c of a tap's four samples: the bytes of sample c of the first tap, then of the
  // second, `stride` samples on.
  const auto s = static_cast<char>(2 * stride);
  const __m128i lane = _mm_setr_epi8(0, 1, s, static_cast<char>(s + 1), 2, 3,
                                     static_cast<char>(s + 2), static_cast<char>(s + 3), 4, 5,
                                     static_cast<char>(s + 4), static_cast<char>(s + 5), 6, 7,
                                     static_cast<char>(s + 6), static_cast<char>(s + 7));
  const __m256i together = _mm256_broadcastsi128_si256(lane);
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  int x = 0;
  for (; x + 4 <= width; x += 4, offset += 8 * count, weight += 4 * count, out += 16) {
    const __m256i p01 = PixelPair<kPairs>(column, offset, weight, pairs, together);
    const __m256i p23 =
        PixelPair<kPairs>(column, offset + 4 * count, weight + 2 * count, pairs, together);
    // 16-bit: pixels 0, 2 | 1, 3; bytes: the same, twice; then in order 0, 1, 2, 3.
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(p01, p23), _mm256_setzero_si256());
    const __m128i quads =
        _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(quads, colour));
  }
  return x;
}

}  // namespace

int StretchHorizontalAVX2(const int16_t* column, const int32_t* offset, const uint32_t* weight,
                          int pairs, int stride, int width, uint8_t* out) {
  switch (pairs) {
    case 1:
      return Horizontal<1>(column, offset, weight, pairs, stride, width, out);
    case 2:
      return Horizontal<2>(column, offset, weight, pairs, stride, width, out);
    default:
      return Horizontal<0>(column, offset, weight, pairs, stride, width, out);
  }
}

size_t StretchVerticalAVX2(int16_t* out, const uint8_t* const* rows, const uint32_t* weights,
                           int pairs, size_t n) {
  switch (pairs) {
    case 1:
      return Vertical<1>(out, rows, weights, pairs, n);
    case 2:
      return Vertical<2>(out, rows, weights, pairs, n);
    default:
      return Vertical<0>(out, rows, weights, pairs, n);
  }
}

}  // namespace zazav
#endif
