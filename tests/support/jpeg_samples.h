// JPEG data made with libjpeg's encoder, for tests and benchmarks.
#pragma once

#include <cstddef>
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

// A 64 × 128 RGB JPEG of busy samples, to be cut short: its rows come in over the whole scan.
std::vector<uint8_t> BusyJpeg64x128();
// Where the data of the first scan starts (just past its header); 0 when there is none.
size_t ScanDataStart(const std::vector<uint8_t>& jpeg);

}  // namespace zazav
