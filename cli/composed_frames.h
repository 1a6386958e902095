// The frames of a GIF as its animation shows them, written as pictures.
#pragma once

#include <string>
#include <vector>

#include "gif/composed_play.h"

namespace zazav {

class TGIFImage;

// Plays gif once as PlayComposedFrames does and writes the picture after each frame is painted as
// OUTDIR/composed-NNN.bmp (NNN: the frame's index); outDir is created when missing. Each written
// file's path is appended to written as soon as it is complete, so that after a failure written
// holds what was made. The run ends at a frame without pixels, as the animation's pass does.
// Failures: an empty or too large logical screen (EInvalidGraphic), the painter's and the files'
// own (passed on).
void WriteComposedFrames(TGIFImage& gif, const std::string& outDir,
                         std::vector<std::string>& written);

}  // namespace zazav
