// Loads a picture and reports its size and pixel format.
#include <cstdio>
#include <exception>

#include "platform/bitmap.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bmpinfo FILE.bmp\n");
    return 2;
  }
  // Any std::exception from loading or reading the bitmap ends in exit status 1 with its message;
  // a missing argument returns 2 before anything is loaded.
  try {
    zazav::TBitmap bitmap;
    bitmap.LoadFromFile(argv[1]);
    std::printf("%s: %d x %d, %d bits per pixel\n", argv[1], bitmap.Width(), bitmap.Height(),
                bitmap.BitsPerPixel());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
    return 1;
  }
}
