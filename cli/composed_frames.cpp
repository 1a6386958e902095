/*
 * Writes a GIF's frames as its animation shows them: the screen is checked, the folder made, and
 * PlayComposedFrames hands each painted picture over to be saved as a BMP and recorded.
 */
#include "cli/composed_frames.h"

#include <cstdio>
#include <filesystem>

#include "cli/gif_report.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"

namespace zazav {

void WriteComposedFrames(TGIFImage& gif, const std::string& outDir,
                         std::vector<std::string>& written) {
  // The screen is checked before the folder is made, so a GIF that cannot be composed leaves no
  // folder behind.
  CheckComposableScreen(gif);
  CreateOutputFolder(outDir);
  PlayComposedFrames(gif, [&](int frame, TBitmap& picture) {
    char name[32];
    std::snprintf(name, sizeof name, "composed-%03d.bmp", frame);
    const std::string path = (std::filesystem::path(outDir) / name).string();
    picture.SaveToFile(path);
    written.push_back(path);
    return true;
  });
}

}  // namespace zazav
