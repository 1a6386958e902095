// Fuzzes the GIF reader on arbitrary bytes, and the image data decoder against a plain reference
// decoder and the encoders (see tests/gif/lzw_fuzz_check.h). Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../tests/gif/lzw_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = zazav::testing::CheckGIFInput(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "fuzz_gif: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
