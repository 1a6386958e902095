// Error-diffusion ditherers and the colour lookups they ask.
#pragma once

#include <cstdint>

namespace zazav {

enum class TDitherKind : uint8_t {
  dkNearest = 0,
  dkFloydSteinberg = 1,
  dkStucki = 2,
  dkSierra = 3,
  dkJaJuNi = 4,
  dkSteveArche = 5,
  dkBurkes = 6,
};

}  // namespace zazav
