// Reading and writing GIFs in memory through giflib, the peer of the GIF tests and benchmarks.
#pragma once

#include <gif_lib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zazav {

// giflib's input callback over bytes in memory (gif->UserData points at a TGiflibMemoryInput).
struct TGiflibMemoryInput {
  const std::vector<uint8_t>* bytes;
  size_t pos = 0;
};
int GiflibReadFromMemory(GifFileType* gif, GifByteType* buffer, int count);
// giflib's output callback appending to a std::vector<uint8_t> (gif->UserData).
int GiflibWriteToMemory(GifFileType* gif, const GifByteType* buffer, int count);

// giflib's frames (DGifSlurp: rows put in place for interlaced frames). A file giflib cannot
// open or read throws std::runtime_error with giflib's message.
struct TGiflibFrame {
  int width, height;
  std::vector<uint8_t> pixels;
};
std::vector<TGiflibFrame> GiflibDecode(const std::vector<uint8_t>& file);

// A one-frame GIF written by giflib's encoder: a global table of 2^bits entries, w × h pixels
// (rows top to bottom) handed over in storage order. Failures throw std::runtime_error.
std::vector<uint8_t> GiflibEncode(const std::vector<uint8_t>& pixels, int bits, int w, int h,
                                  bool interlaced);

}  // namespace zazav
