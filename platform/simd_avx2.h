// Kernels for processors with AVX2, chosen at run time beside their SSE2 and plain twins.
//
// ZAZAV_SIMD_AVX2 is 1 when the vector kernels are on (ZAZAV_SIMD_SSE2) and the compiler can build
// AVX2 code into its own files (GCC or clang on x86-64). Such a kernel lives in a file of its own,
// compiled with -mavx2, and runs only when UseAVX2() says the processor has it; it gives exactly
// the bytes of its twins, which the tests check on every machine that has AVX2 by running both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/simd.h"

#if ZAZAV_SIMD_SSE2 && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZAZAV_SIMD_AVX2 1
#else
#define ZAZAV_SIMD_AVX2 0
#endif

namespace zazav {

// True when the AVX2 kernels run: the processor has AVX2 and they were not turned off.
bool UseAVX2();
// Turns the AVX2 kernels off (false) or back on where the processor has AVX2 (true); for tests
// that compare them with their twins. Not to be called while kernels run on other threads.
void AllowAVX2(bool allow);

#if ZAZAV_SIMD_AVX2
// The stretch's vertical pass (see canvas.cpp) over samples [0, n) rounded down to a multiple of
// 16; returns how many samples it did.
size_t StretchVerticalAVX2(int16_t* out, const uint8_t* const* rows, const uint32_t* weights,
                           int pairs, size_t n);
// The stretch's horizontal pass (see canvas.cpp) for taps whose pairs read neighbouring source
// pixels, the second `stride` (3 or 4) samples after the first, or give the second a weight of 0;
// the column holds at least 8 samples from every first tap's offset. Does destination pixels
// [0, width) rounded down to a multiple of 4; returns how many it did.
int StretchHorizontalAVX2(const int16_t* column, const int32_t* offset, const uint32_t* weight,
                          int pairs, int stride, int width, uint8_t* out);
#endif

}  // namespace zazav
