// WebP files made in memory for tests: the decoders' samples and misnamed pictures.
#pragma once

#include <cstdint>
#include <vector>

namespace zazav {

// rgba (width x height pixels, 4 bytes each, top row first) as a lossless WebP file.
std::vector<uint8_t> EncodeWebPLossless(const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace zazav
