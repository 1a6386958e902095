// The frames of a GIF as its animation shows them: the preview's painter, run on virtual time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zazav {

class TGIFImage;

// Largest logical screen that is composed (the painter keeps three pictures of that size).
inline constexpr int64_t kMaxComposedScreenPixels = 16'777'216;

// Plays gif once with the animation painter, inline and on virtual time (no real waiting), onto a
// 24-bit picture of the logical screen first filled with the painter's background colour, and
// writes that picture after each frame is painted as OUTDIR/composed-NNN.bmp (NNN: the frame's
// index); outDir is created when missing. Each written file's path is appended to written as
// soon as it is complete, so that after a failure written holds what was made. The run ends at a
// frame without pixels, as the animation's pass does. Failures: an empty or too large logical
// screen (EInvalidGraphic), the painter's and the files' own (passed on).
void WriteComposedFrames(TGIFImage& gif, const std::string& outDir,
                         std::vector<std::string>& written);

}  // namespace zazav
