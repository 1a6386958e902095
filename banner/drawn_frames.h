// The frames as drawn that a size-budget search keeps between its attempts, with the palettes
// already made for them.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "banner/banner_composer.h"
#include "banner/drawn_frame.h"
#include "platform/palette.h"

namespace zazav {

// A drawn frame held in half its bytes: its luma (JPEG's full-range YCbCr) at every pixel, its
// two chroma channels averaged over 2 x 2 blocks, as photos are stored. The frame it gives back
// differs from the one held by a level or two, and in colour detail finer than 2 pixels.
// CompactFrameBytes of its size are written by CompactFrame and read by ExpandFrame.
size_t CompactFrameBytes(int width, int height);
void CompactFrame(const TBitmap& frame, uint8_t* into);
TDrawnFrame ExpandFrame(const uint8_t* from, int width, int height);

// Every frame as drawn, before its reduction: a search keeps them so that its later attempts
// neither read nor draw the pictures again. Sized before the first composition (frames, and with
// `compact` compactFrames too); workers hold frames of different indices side by side.
struct TDrawnFrames {
  std::vector<TDrawnFrame> frames;  // one per frame, unless compact
  // Frames held compactly (CompactFrame), one after the other in one block, for banners whose
  // drawn frames would take more memory than composing them does: SetCompact before the first
  // composition.
  bool compact = false;
  int width = 0, height = 0;
  // Left unwritten until each frame is held, so that the memory is taken as the frames come.
  std::unique_ptr<uint8_t[]> compactFrames;
  void SetCompact(int count, int frameWidth, int frameHeight);
  bool complete = false;  // every frame is in: draw from here
  // Set while the frames are being drawn (not complete), once what is made of them is of no more
  // use (a file already past its budget): the composer then only draws and holds the frames
  // still to come, and neither reduces nor writes them; they reach its frame event without
  // pixels, as they are drawn.
  std::atomic<bool> drawOnly{false};
  // Frames drawn elsewhere for this banner (DrawFramesForEach), one per frame: until complete,
  // the composer takes and holds them in place of drawing the pictures.
  std::vector<TDrawnFrame> handed;
  // What each frame's palettes are made of once complete: the frame itself, or for a large frame
  // an evenly spread subset of its pixels (PaletteSource), which gives nearly the same palette in
  // a fraction of the time. Empty: the frames themselves.
  std::vector<TDrawnFrame> paletteSources;
  // Frame palettes already made, by frame, colour count, refinement and kind: the search asks for
  // the same ones again and again. Workers share it.
  std::map<std::tuple<int, int, int, TBannerPalette>, HPALETTE> palettes;
  std::mutex lock;

  // Called with every frame as drawn, before it is held (on the worker that drew it).
  std::function<void(int index, const TDrawnFrame& frame)> onHold;

  // Holds frame `index` as drawn.
  void Hold(int index, const TDrawnFrame& frame);
  // Frame `index` as held.
  TDrawnFrame Frame(int index) const;

  // FramePalette of frame `index` (of its palette source) for that colour count, refinement and
  // kind, made once.
  HPALETTE Palette(int index, int colors, int refinement,
                   TBannerPalette kind = TBannerPalette::bpOctree);
};

// Every frame of count pictures drawn as each of several settings says (their size, fit and
// background), as the composer draws them (an undrawable picture repeats the frame before it,
// black for the first): one complete TDrawnFrames per settings, for MakeBanner. Each picture is
// yielded once, drawn for every settings and released, on up to `threads` workers (0: one per
// hardware thread), so that only a few pictures are held at a time; a source that yields pictures
// decoded (PictureFileSource with holdDecodedBytes) has each decoded once for all of them. The
// first failure in picture order passes on.
std::vector<std::unique_ptr<TDrawnFrames>> DrawFramesForEach(
    int count, const TBannerPictureSource& pictures, const std::vector<TBannerSettings>& settings,
    int threads);

// The pixels a palette of frame is made of: the frame itself when it has at most maxPixels
// pixels, else every n-th pixel of every n-th row, n the least that leaves at most maxPixels.
TDrawnFrame PaletteSource(const TDrawnFrame& frame, int maxPixels);

}  // namespace zazav
