/*
 * Keeps one process-wide flag, set first from the processor's AVX2 support. AllowAVX2 can clear it
 * but cannot set it where that support is missing.
 */
#include "platform/simd_avx2.h"

#include <atomic>

namespace zazav {

namespace {

bool ProcessorHasAVX2() {
#if ZAZAV_SIMD_AVX2
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

std::atomic<bool>& AVX2Allowed() {
  static std::atomic<bool> allowed{ProcessorHasAVX2()};
  return allowed;
}

}  // namespace

bool UseAVX2() {
  return AVX2Allowed().load(std::memory_order_relaxed);
}

void AllowAVX2(bool allow) {
  AVX2Allowed().store(allow && ProcessorHasAVX2(), std::memory_order_relaxed);
}

}  // namespace zazav
