// JPEG data made with libjpeg's encoder, for tests and benchmarks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

namespace zazav {

struct EncodeSpec {
  int width = 64;
  int height = 32;
  J_COLOR_SPACE input = JCS_RGB;
  int components = 3;
  J_COLOR_SPACE stored = JCS_UNKNOWN;  // JCS_UNKNOWN keeps libjpeg's default for the input
  bool adobeMarker = true;
  bool progressive = false;
  int quality = 95;
  std::vector<uint8_t> app1;
};

// Compresses samples (width × height × components, top row first) with libjpeg.
std::vector<uint8_t> EncodeJpeg(const EncodeSpec& s, const std::vector<uint8_t>& samples);

}  // namespace zazav
