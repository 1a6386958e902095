// Colour values laid out 0x00BBGGRR (red in the low byte).
#pragma once

#include <cstdint>

namespace zazav {

using TColor = uint32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
// The desktop's window background; a light grey is the neutral choice on Linux.
inline constexpr TColor clWindow = 0xFFFFFF;

constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr uint8_t GetRValue(TColor c) {
  return static_cast<uint8_t>(c);
}
constexpr uint8_t GetGValue(TColor c) {
  return static_cast<uint8_t>(c >> 8);
}
constexpr uint8_t GetBValue(TColor c) {
  return static_cast<uint8_t>(c >> 16);
}

}  // namespace zazav
