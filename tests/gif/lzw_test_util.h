// Helpers of the image data tests: building code streams by hand and reading them back.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gif/codec/image_data.h"
#include "platform/stream.h"

namespace zazav::testing {

// Packs codes least significant bit first, as GIF does.
class TCodePacker {
 public:
  // Bits above width are not masked, so code must be below 1 << width.
  void Put(int code, int width) {
    acc_ |= static_cast<uint64_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  // Pads the last byte with zero bits. Only the bit state is reset; the bytes already packed are
  // kept and returned again.
  std::vector<uint8_t> Finish() {
    if (bits_ > 0) bytes_.push_back(static_cast<uint8_t>(acc_));
    acc_ = 0;
    bits_ = 0;
    return bytes_;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t acc_ = 0;
  int bits_ = 0;
};

// minCodeSize, the code bytes in sub-blocks of at most blockSize, and a terminator.
inline std::vector<uint8_t> ImageDataBytes(int minCodeSize, const std::vector<uint8_t>& codes,
                                           size_t blockSize = 255) {
  // No codes gives just the size byte and the terminator. Example: 300 code bytes with blockSize
  // 255 make sub-blocks of 255 and 45.
  std::vector<uint8_t> out{static_cast<uint8_t>(minCodeSize)};
  for (size_t i = 0; i < codes.size(); i += blockSize) {
    const size_t n = std::min(blockSize, codes.size() - i);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), codes.begin() + i, codes.begin() + i + n);
  }
  out.push_back(0);
  return out;
}

// The codes of an image data block with the widths a standard decoder reads them at.
struct TCode {
  int code;
  int width;
};
// The first code, and each code after a clear, adds no table entry. Each later code adds one until
// 4096, and the width grows when nextFree reaches 1 << width, up to 12. Example, minimum size 2:
// after clear and codes A, B, C, nextFree is 8, so the width becomes 4. Parsing stops at the end
// code or when fewer bits remain than one code needs.
inline std::vector<TCode> ParseCodes(const std::vector<uint8_t>& block) {
  std::vector<uint8_t> data;
  size_t i = 1;
  while (i < block.size() && block[i] != 0) {
    data.insert(data.end(), block.begin() + i + 1, block.begin() + i + 1 + block[i]);
    i += block[i] + 1;
  }
  const int minCodeSize = block[0];
  const int clear = 1 << minCodeSize, end = clear + 1;
  int width = minCodeSize + 1, nextFree = clear + 2;
  bool afterClear = true;
  std::vector<TCode> codes;
  size_t bit = 0;
  while (bit + width <= data.size() * 8) {
    int code = 0;
    for (int b = 0; b < width; ++b, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << b;
    codes.push_back({code, width});
    if (code == end) break;
    if (code == clear) {
      width = minCodeSize + 1;
      nextFree = clear + 2;
      afterClear = true;
      continue;
    }
    if (!afterClear && nextFree < 4096) {
      ++nextFree;
      if (nextFree == (1 << width) && width < 12) ++width;
    }
    afterClear = false;
  }
  return codes;
}

// With paletteSize negative, the palette is 1 << bits entries.
inline std::vector<uint8_t> Encode(TGIFEncoding encoding, int bits, int width, int height,
                                   bool interlace, const std::vector<uint8_t>& pixels,
                                   int paletteSize = -1) {
  TMemoryStream out;
  WriteImageDataBlock(out, encoding, bits, width, height, interlace,
                      pixels.empty() ? nullptr : pixels.data(),
                      paletteSize < 0 ? 1 << bits : paletteSize);
  return out.TakeBytes();
}

struct TDecoded {
  std::vector<uint8_t> pixels;
  std::vector<std::string> warnings;
  int64_t endPosition = 0;
};
// Pixels the decoder does not write keep fill; failures thrown by the decoder reach the caller.
inline TDecoded Decode(const std::vector<uint8_t>& bytes, int width, int height, bool interlaced,
                       uint8_t fill = 0) {
  TDecoded result;
  result.pixels.assign(static_cast<size_t>(width) * height, fill);
  TMemoryStream in(bytes);
  ReadImageDataBlock(in, result.pixels.data(), width, height, interlaced,
                     [&](const std::string& m) { result.warnings.push_back(m); });
  result.endPosition = in.Position();
  return result;
}

// Pixel patterns of the round-trip tests.
enum class TPattern { Random, Runs, Gradient, Flat };
// colors must be positive. The same seed always gives the same pixels. Runs changes value with a
// chance of 1 in 23 per pixel, starting from 0. Gradient scales the column to the colours and
// sometimes adds 1 with wrap-around: with width 8 and 4 colours, column 5 gives 2, or 3 when
// bumped.
inline std::vector<uint8_t> MakePixels(TPattern pattern, int width, int height, int colors,
                                       uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> p(static_cast<size_t>(width) * height);
  int value = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    switch (pattern) {
      case TPattern::Random:
        p[i] = static_cast<uint8_t>(rng() % colors);
        break;
      case TPattern::Runs:
        if (rng() % 23 == 0) value = static_cast<int>(rng() % colors);
        p[i] = static_cast<uint8_t>(value);
        break;
      case TPattern::Gradient:
        p[i] = static_cast<uint8_t>(
            ((i % width) * colors / std::max(width, 1) + (rng() % 3 == 0 ? 1 : 0)) % colors);
        break;
      case TPattern::Flat:
        p[i] = static_cast<uint8_t>(colors - 1);
        break;
    }
  }
  return p;
}

}  // namespace zazav::testing
