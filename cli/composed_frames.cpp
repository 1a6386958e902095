#include "cli/composed_frames.h"

#include <cstdio>
#include <filesystem>

#include "cli/gif_report.h"
#include "gif/gif_image.h"
#include "gif/gif_painter.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/exceptions.h"

namespace zazav {

void WriteComposedFrames(TGIFImage& gif, const std::string& outDir,
                         std::vector<std::string>& written) {
  const int64_t pixels = static_cast<int64_t>(gif.Width()) * gif.Height();
  if (pixels == 0) throw EInvalidGraphic("The logical screen is empty");
  if (pixels > kMaxComposedScreenPixels) {
    throw EInvalidGraphic("The logical screen of " + std::to_string(gif.Width()) + " x " +
                          std::to_string(gif.Height()) + " is too large to compose (at most " +
                          std::to_string(kMaxComposedScreenPixels) + " pixels)");
  }
  CreateOutputFolder(outDir);

  TBitmap surface(gif.Width(), gif.Height(), TPixelFormat::pf24bit);
  TCanvas& canvas = surface.Canvas();
  canvas.BrushColor = PainterBackgroundColor(gif);
  canvas.FillRect(canvas.ClipRect());

  // One pass, frames drawn through their masks, exact colours.
  const TGIFDrawFlags flags = dfPlayFrames | dfSeeThrough;
  gif.SetDrawFlags(flags);
  TVirtualClock clock;
  gif.SetPainterClock(&clock);
  gif.OnFramePainted = [&](TPersistent* sender) {
    const int frame = static_cast<TGIFPainter*>(sender)->CurrentFrame();
    char name[32];
    std::snprintf(name, sizeof name, "composed-%03d.bmp", frame);
    const std::string path = (std::filesystem::path(outDir) / name).string();
    surface.SaveToFile(path);
    written.push_back(path);
  };
  struct TRestore {
    TGIFImage& gif;
    ~TRestore() {
      gif.OnFramePainted = nullptr;
      gif.SetPainterClock(nullptr);
    }
  } restore{gif};
  gif.StartPainter(nullptr, canvas, flags, canvas.ClipRect());
}

}  // namespace zazav
