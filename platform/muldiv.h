// Multiply-then-divide with rounding, as the graphics code of zazav expects it.
#pragma once

#include <cstdint>

namespace zazav {

// (number × numerator) / denominator computed in 64 bits and rounded to the nearest whole
// number, halves away from zero. Returns −1 when the denominator is 0 or the result does not
// fit in 32 signed bits.
constexpr int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const uint64_t absProduct =
      product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
  const uint64_t absDenominator = denominator < 0
                                      ? static_cast<uint64_t>(-static_cast<int64_t>(denominator))
                                      : static_cast<uint64_t>(denominator);
  const uint64_t quotient = (absProduct + absDenominator / 2) / absDenominator;
  if (quotient > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return -1;
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(quotient))
                  : static_cast<int32_t>(quotient);
}

}  // namespace zazav
