/*
 * Renders a GIF's animation frame by frame into one 24-bit picture of its logical screen and calls
 * a handler after each frame. PlayComposedFrames checks the screen size, clears the surface to the
 * painter background colour, swaps the image's draw flags, painter clock and frame handler for its
 * own, then starts the painter. A guard object puts the image's originals back when the function
 * exits, whether it returns or throws.
 */
#include "gif/composed_play.h"

#include <string>

#include "gif/gif_image.h"
#include "gif/gif_painter.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/exceptions.h"

namespace zazav {

void CheckComposableScreen(const TGIFImage& gif) {
  // The product is formed in 64 bits so that two large dimensions cannot overflow before the limit
  // check.
  const int64_t pixels = static_cast<int64_t>(gif.Width()) * gif.Height();
  if (pixels == 0) throw EInvalidGraphic("The logical screen is empty");
  if (pixels > kMaxComposedScreenPixels) {
    throw EInvalidGraphic("The logical screen of " + std::to_string(gif.Width()) + " x " +
                          std::to_string(gif.Height()) + " is too large to compose (at most " +
                          std::to_string(kMaxComposedScreenPixels) + " pixels)");
  }
}

void PlayComposedFrames(TGIFImage& gif, const TComposedFrameEvent& onFrame) {
  CheckComposableScreen(gif);
  TBitmap surface(gif.Width(), gif.Height(), TPixelFormat::pf24bit);
  TCanvas& canvas = surface.Canvas();
  canvas.BrushColor = PainterBackgroundColor(gif);
  canvas.FillRect(canvas.ClipRect());

  // The image's own flags, clock and handler are given back when the run ends.
  struct TRestore {
    TGIFImage& gif;
    TGIFDrawFlags flags = gif.DrawFlags();
    TClock* clock = gif.PainterClock();
    TNotifyEvent onFramePainted = gif.OnFramePainted;
    ~TRestore() {
      gif.OnFramePainted = onFramePainted;
      gif.SetPainterClock(clock);
      gif.SetDrawFlags(flags);
    }
  } restore{gif};
  // One pass, frames drawn through their masks, exact colours.
  const TGIFDrawFlags flags = dfPlayFrames | dfSeeThrough;
  gif.SetDrawFlags(flags);
  TVirtualClock clock;
  gif.SetPainterClock(&clock);
  // The handler captures surface and onFrame by reference. restore is declared after surface, so
  // it is destroyed first and removes this handler before the surface goes away.
  gif.OnFramePainted = [&](TPersistent* sender) {
    auto* painter = static_cast<TGIFPainter*>(sender);
    if (!onFrame(painter->CurrentFrame(), surface)) painter->StopPlaying();
  };
  gif.StartPainter(nullptr, canvas, flags, canvas.ClipRect());
}

}  // namespace zazav
