#include "banner/drawn_frames.h"

#include <algorithm>
#include <thread>

#include "banner/frame_palette.h"
#include "platform/ordered_worker_pool.h"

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

std::vector<std::unique_ptr<TDrawnFrames>> DrawFramesForEach(
    int count, const TBannerPictureSource& pictures, const std::vector<TBannerSettings>& settings,
    int threads) {
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  threads = std::clamp(threads, 1, std::max(count, 1));
  std::vector<std::unique_ptr<TDrawnFrames>> drawn;
  for (size_t s = 0; s < settings.size(); ++s) {
    drawn.push_back(std::make_unique<TDrawnFrames>());
    drawn.back()->frames.reserve(static_cast<size_t>(count));
  }
  struct TNoState {};
  RunInOrder<TNoState, std::vector<TDrawnFrame>>(
      count, threads,
      [&](TNoState&, int index) {
        const std::shared_ptr<const TSourcePicture> picture = pictures(index);
        std::vector<TDrawnFrame> frames;
        for (const TBannerSettings& s : settings) {
          frames.push_back(picture ? DrawFrame(*picture, s) : nullptr);
        }
        return frames;
      },
      [&](int index, std::vector<TDrawnFrame> frames) {
        for (size_t s = 0; s < settings.size(); ++s) {
          std::vector<TDrawnFrame>& kept = drawn[s]->frames;
          TDrawnFrame frame = std::move(frames[s]);
          if (frame == nullptr) {
            // The frame before, copied as the composer copies it, or black.
            if (index == 0) {
              frame = BlackFrame(settings[s]);
            } else {
              auto copy = std::make_shared<TBitmap>();
              copy->Assign(kept.back().get());
              frame = std::move(copy);
            }
          }
          kept.push_back(std::move(frame));
        }
      });
  for (const std::unique_ptr<TDrawnFrames>& d : drawn) d->complete = true;
  return drawn;
}

}  // namespace zazav
