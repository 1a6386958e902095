#include "banner/drawn_frames.h"

#include "banner/frame_palette.h"

namespace zazav {

HPALETTE TDrawnFrames::Palette(int index, int colors, int refinement) {
  const auto key = std::make_tuple(index, colors, refinement);
  {
    const std::lock_guard<std::mutex> hold(lock);
    const auto found = palettes.find(key);
    if (found != palettes.end()) return found->second;
  }
  HPALETTE palette = FramePalette(frames[static_cast<size_t>(index)], colors, refinement);
  const std::lock_guard<std::mutex> hold(lock);
  palettes.emplace(key, palette);
  return palette;
}

}  // namespace zazav
