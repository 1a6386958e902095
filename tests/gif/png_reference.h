// Reference pictures of the GIF corpus: PNG files read with libpng (tests only).
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zazav::testing {

// A PNG as red, green, blue, alpha bytes.
struct RGBAImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  const uint8_t* At(int x, int y) const {
    return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                   4];
  }
};

// The PNG's pixels; an empty image (width 0) when the file cannot be read.
inline RGBAImage ReadPNG(const std::filesystem::path& file) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  RGBAImage result;
  if (!png_image_begin_read_from_file(&png, file.string().c_str())) return result;
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return result;
  }
  result.width = static_cast<int>(png.width);
  result.height = static_cast<int>(png.height);
  result.pixels = std::move(pixels);
  return result;
}

}  // namespace zazav::testing
