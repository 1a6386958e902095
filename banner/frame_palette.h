// A banner frame's own palette: the colours its drawn frame is reduced to.
#pragma once

#include "banner/drawn_frame.h"
#include "platform/palette.h"

namespace zazav {

// The frame's own palette of `colors` colours, optimized (octree) for its drawn pixels alone, then
// moved toward them by `refinement` rounds of k-means.
HPALETTE FramePalette(const TDrawnFrame& frame, int colors, int refinement = 0);

}  // namespace zazav
