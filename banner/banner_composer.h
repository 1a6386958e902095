// The banner composer: turns a sequence of pictures into a looping animated GIF, frame by frame
// through the pipeline's stages, on worker threads. It knows nothing of windows; both programs
// reach it through MakeBanner (make_banner.h), so the same pictures and settings give the same
// bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "banner/banner_settings.h"
#include "banner/indexed_frame.h"
#include "banner/source_picture.h"
#include "platform/bitmap.h"
#include "platform/stream.h"

namespace zazav {

// Yields picture index (0-based). With more than one thread it is called from worker threads,
// concurrently for different indices, and it may be called again for an index it already
// yielded (to redo the frame that a later, undrawable picture repeats). A picture that cannot be
// read is reported by throwing, when it is yielded or when it is drawn; an empty picture cannot be
// drawn: its frame repeats the previous frame's pixels (black for the first frame). A picture is
// drawn once per frame it makes, on the thread that asked for it.
using TBannerPictureSource = std::function<std::shared_ptr<const TSourcePicture>(int index)>;

// Called on the composing thread for each frame, in order, just before it is written: the frame's
// index, the number of frames, and the frame as the file holds it. It may throw (EAbort to
// cancel); the composition then stops and the exception passes on.
using TBannerFrameEvent = std::function<void(int index, int count, const TIndexedFrame& frame)>;

// Where a banner's making stands, for a progress display and for cancelling.
struct TBannerProgress {
  // 0: the banner with the settings as given; 1 and up: the attempts of the size-budget search.
  int Attempt = 0;
  // Frames of this attempt made so far, and of all.
  int Frame = 0;
  int Frames = 0;
  // The frame just made, as the file holds it: only for attempt 0, whose frames a window shows as
  // they come (valid during the call).
  const TIndexedFrame* Made = nullptr;
};

// Called on the calling thread before every attempt and for every frame made. It may throw
// (EAbort to cancel): making then stops at once and the exception passes on.
using TBannerProgressEvent = std::function<void(const TBannerProgress& progress)>;

// What a composition made.
struct TComposedBanner {
  int Frames = 0;
  // The file's size in bytes, and, when it was not written to an output, the file itself.
  int64_t Size = 0;
  std::vector<uint8_t> Bytes;
};

// Composes count pictures into a looping GIF89a banner, frame by frame through the stages: each
// picture drawn at the banner size as settings.Fit says (DrawFrame), given its own palette of
// BannerFrameColors colours (FramePalette), reduced onto it with Floyd–Steinberg error diffusion
// at settings.Dither, lossy by settings.Lossy (ReduceFrames), and written (TBannerWriter). The
// size budget (settings.MaxBytes) is not looked at here: see MakeBanner. count must be 1 to
// kMaxBannerImages and the settings within their ranges, else EInvalidGraphicOperation. The first
// failure in frame order passes on. The file goes to output, frame by frame as they are made
// (a failure leaves it incomplete), or, without one, into the result's Bytes. The bytes never
// depend on settings.Threads.
TComposedBanner ComposeBanner(int count, const TBannerPictureSource& pictures,
                              const TBannerSettings& settings,
                              const TBannerFrameEvent& onFrame = {}, TStream* output = nullptr);
// The same over pictures held by the caller (not changed; read concurrently with threads > 1).
TComposedBanner ComposeBanner(const std::vector<const TBitmap*>& pictures,
                              const TBannerSettings& settings,
                              const TBannerFrameEvent& onFrame = {}, TStream* output = nullptr);

struct TDrawnFrames;
// ComposeBanner once the arguments are checked, for a search that composes the same pictures again
// and again: with drawn, the drawn frames are kept there, or, once it is complete, taken from
// there (with the palettes it keeps). Frames drawn only (TDrawnFrames::drawOnly) reach onFrame
// without pixels and are not written.
TComposedBanner ComposeWithDrawnFrames(int count, const TBannerPictureSource& pictures,
                                       const TBannerSettings& settings,
                                       const TBannerFrameEvent& onFrame, TStream* output,
                                       TDrawnFrames* drawn);

}  // namespace zazav
