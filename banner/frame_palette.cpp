/*
 * Builds one drawn frame's palette. With bpLab it is built in CIELAB by BuildLabPalette; otherwise
 * an octree-optimized RGB palette is built, which RefinePalette moves when refinement is above
 * zero.
 */
#include "banner/frame_palette.h"

#include <vector>

#include "colorreduce/lab_palette.h"
#include "colorreduce/quantizer.h"

namespace zazav {

HPALETTE FramePalette(const TDrawnFrame& frame, int colors, int refinement, TBannerPalette kind) {
  // The palette builders only read a 24-bit bitmap.
  TBitmap& pixels = const_cast<TBitmap&>(*frame);
  if (kind == TBannerPalette::bpLab) return BuildLabPalette(pixels, colors, refinement);
  const std::vector<TBitmap*> list{&pixels};
  HPALETTE palette = BuildOptimizedPalette(list, colors, 8, false);
  if (refinement > 0) palette = RefinePalette(pixels, palette, refinement);
  return palette;
}

}  // namespace zazav
