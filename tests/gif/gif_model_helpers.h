// Small builders shared by the GIF model tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/palette.h"
#include "platform/stream.h"

namespace zazav::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Bytes Str(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Collects the warnings an image reports.
struct WarningLog {
  std::vector<std::string> messages;
  void Attach(TGIFImage& image) {
    image.WarningHandler = [this](TPersistent*, int severity, const std::string& message) {
      EXPECT_EQ(severity, 1);
      messages.push_back(message);
    };
  }
};

// "GIF89a", a screen of w × h without a global table.
inline Bytes Header(uint16_t w, uint16_t h, uint8_t packed = 0, const char* version = "89a") {
  return Str(std::string("GIF") + version) +
         Bytes{uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), packed, 0, 0};
}

// An Image Descriptor at (0, 0).
inline Bytes Descriptor(uint16_t w, uint16_t h, uint8_t packed) {
  return {0x2C, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), packed};
}

// Image data of a 1 × 1 frame whose pixel is 0, with minimum code size 2.
inline Bytes OnePixelData() {
  return {0x02, 0x02, 0x44, 0x01, 0x00};
}

// A 1 × 1 frame with a 2-colour local table.
inline Bytes OnePixelFrame() {
  return Descriptor(1, 1, 0x80) + Bytes{0, 0, 0, 255, 255, 255} + OnePixelData();
}

inline Bytes Save(TGIFImage& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.Bytes();
}

inline void Load(TGIFImage& image, const Bytes& bytes) {
  TMemoryStream stream(bytes);
  image.LoadFromStream(stream);
}

// An 8-bit DIB whose colour table holds `colors` entries (entry k = (k, 255 - k, k / 2)) and
// whose pixel (x, y) is pixel(x, y).
template <class F>
std::unique_ptr<TBitmap> MakeIndexed8(int w, int h, int colors, F pixel) {
  auto result = std::make_unique<TBitmap>(w, h, TPixelFormat::pf8bit);
  TBitmap& bitmap = *result;
  std::vector<TPaletteEntry> entries;
  for (int k = 0; k < colors; ++k) {
    entries.push_back({uint8_t(k), uint8_t(255 - k), uint8_t(k / 2), 0});
  }
  bitmap.SetPalette(CreatePaletteFromEntries(entries));
  for (int y = 0; y < h; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x) row[x] = static_cast<uint8_t>(pixel(x, y));
  }
  return result;
}

// The message of the zazav exception f throws; empty when it throws none.
template <class F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace zazav::testing
