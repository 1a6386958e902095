// Decodes picture files as the composer reads them, one after the other on this thread, and keeps
// none of them: the time under which no banner tool can make a banner of the same pictures. The
// compose benchmark (bench/bench_compose.sh) sets zazav-cli's time against it.
//
//   decode_pictures FILE...
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>

#include "banner/picture_file.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: decode_pictures FILE...\n");
    return 2;
  }
  try {
    int64_t pixels = 0;
    for (int i = 1; i < argc; ++i) {
      // Fully decoded, whatever its size: no picture is left to be decoded while drawn.
      const std::shared_ptr<const zazav::TSourcePicture> picture =
          zazav::ReadSourcePicture(argv[i], std::numeric_limits<int64_t>::max());
      if (picture == nullptr) {
        std::fprintf(stderr, "decode_pictures: %s is not a picture file\n", argv[i]);
        return 1;
      }
      pixels += int64_t{picture->Width()} * picture->Height();
    }
    std::printf("%d pictures, %lld pixels\n", argc - 1, static_cast<long long>(pixels));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "decode_pictures: %s\n", e.what());
    return 1;
  }
  return 0;
}
