// The pictures a GIF's animation shows, one after each frame: the preview's painter run once,
// inline and on virtual time.
#pragma once

#include <cstdint>
#include <functional>

namespace zazav {

class TBitmap;
class TGIFImage;

// Largest logical screen that is composed (the painter keeps three pictures of that size).
inline constexpr int64_t kMaxComposedScreenPixels = 16'777'216;

// Called after frame (its index) is painted, with the 24-bit picture of the logical screen as the
// animation shows it then (the handler must not change it). Returning false ends the run there.
using TComposedFrameEvent = std::function<bool(int frame, TBitmap& picture)>;

// Fails with EInvalidGraphic when gif's logical screen is empty or larger than
// kMaxComposedScreenPixels.
void CheckComposableScreen(const TGIFImage& gif);

// Plays gif once with the animation painter, inline and on virtual time (no real waiting), onto a
// 24-bit picture of the logical screen first filled with the painter's background colour, frames
// drawn through their masks in their exact colours, and calls onFrame after each frame. The run
// ends at a frame without pixels, as the animation's pass does. gif's draw flags, painter clock
// and OnFramePainted are its own again afterwards. Failures: an empty or too large
// logical screen (EInvalidGraphic), the painter's and onFrame's own (passed on).
void PlayComposedFrames(TGIFImage& gif, const TComposedFrameEvent& onFrame);

}  // namespace zazav
