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

}  // namespace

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
