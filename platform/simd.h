// The one switch between the vector kernels and their plain C++ twins.
//
// ZAZAV_SIMD_SSE2 is 1 when the compiler targets SSE2 (every x86-64 processor) and the build has
// not turned vector paths off (cmake -DZAZAV_SIMD=OFF defines ZAZAV_NO_SIMD); it is 0 elsewhere, on
// aarch64 say. Every kernel written with SSE2 intrinsics sits under `#if ZAZAV_SIMD_SSE2` with its
// plain twin under the `#else` beside it, and both give the same bytes: the tests pin results
// (hashes, byte-identical banners, comparisons with plain references) that the vector build and
// the scalar build must both meet. Nothing outside such a block may use an intrinsic.
#pragma once

#if defined(__SSE2__) && !defined(ZAZAV_NO_SIMD)
#define ZAZAV_SIMD_SSE2 1
#include <emmintrin.h>
#else
#define ZAZAV_SIMD_SSE2 0
#endif
