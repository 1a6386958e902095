#include "banner/drawn_frames.h"

#include <memory>

#include "banner/frame_palette.h"

namespace zazav {

HPALETTE TDrawnFrames::Palette(int index, int colors, int refinement) {
  const auto key = std::make_tuple(index, colors, refinement);
  {
    const std::lock_guard<std::mutex> hold(lock);
    const auto found = palettes.find(key);
    if (found != palettes.end()) return found->second;
  }
  const auto i = static_cast<size_t>(index);
  HPALETTE palette =
      FramePalette(i < paletteSources.size() ? paletteSources[i] : frames[i], colors, refinement);
  const std::lock_guard<std::mutex> hold(lock);
  palettes.emplace(key, palette);
  return palette;
}

TDrawnFrame PaletteSource(const TDrawnFrame& frame, int maxPixels) {
  const int width = frame->Width(), height = frame->Height();
  int step = 1;
  while (static_cast<int64_t>((width + step - 1) / step) * ((height + step - 1) / step) >
         maxPixels) {
    ++step;
  }
  if (step == 1) return frame;
  const int sampledWidth = (width + step - 1) / step, sampledHeight = (height + step - 1) / step;
  auto sampled = std::make_shared<TBitmap>(sampledWidth, sampledHeight, TPixelFormat::pf24bit);
  for (int y = 0; y < sampledHeight; ++y) {
    const uint8_t* from = frame->ScanLine(y * step);
    uint8_t* to = sampled->ScanLine(y);
    for (int x = 0; x < sampledWidth; ++x) {
      const uint8_t* p = from + static_cast<size_t>(x) * step * 3;
      to[x * 3] = p[0];
      to[x * 3 + 1] = p[1];
      to[x * 3 + 2] = p[2];
    }
  }
  return sampled;
}

}  // namespace zazav
