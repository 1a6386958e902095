#include "banner/drawn_frames.h"

#include "colorreduce/quantizer.h"

namespace zazav {

HPALETTE FramePalette(TBitmap& work, int colors, int refinement) {
  const std::vector<TBitmap*> list{&work};
  HPALETTE palette = BuildOptimizedPalette(list, colors, 8, false);
  if (refinement > 0) palette = RefinePalette(work, palette, refinement);
  return palette;
}

HPALETTE TDrawnFrames::Palette(TBitmap& work, int frame, int colors, int refinement) {
  const auto key = std::make_tuple(frame, colors, refinement);
  {
    const std::lock_guard<std::mutex> hold(lock);
    const auto found = palettes.find(key);
    if (found != palettes.end()) return found->second;
  }
  HPALETTE palette = FramePalette(work, colors, refinement);
  const std::lock_guard<std::mutex> hold(lock);
  palettes.emplace(key, palette);
  return palette;
}

}  // namespace zazav
