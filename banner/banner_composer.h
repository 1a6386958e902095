// The banner composer: turns a sequence of pictures into a looping animated GIF. It knows
// nothing of windows; the GUI and the command line call the same code, so the same pictures and
// settings give the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "banner/banner_settings.h"
#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/geometry.h"
#include "platform/stream.h"

namespace zazav {

class TGIFImage;

// Where a pictureWidth × pictureHeight picture is drawn on a bannerWidth × bannerHeight banner:
// the whole banner for bfStretch; for bfContain the largest centred rectangle of the picture's
// aspect ratio inside it; for bfCover the smallest centred one around it (reaching outside).
// Sides are rounded to the nearest pixel and at least 1.
TRect BannerPictureRect(int pictureWidth, int pictureHeight, int bannerWidth, int bannerHeight,
                        TBannerFit fit);

// Yields picture index (0-based). With more than one thread it is called from worker threads,
// concurrently for different indices, and it may be called again for an index it already
// yielded (to redo the frame that a later, undrawable picture repeats). A picture that cannot be
// read is reported by throwing, when it is yielded or when it is drawn; an empty graphic is a
// picture that cannot be drawn: its frame repeats the previous frame's pixels (black for the first
// frame). A picture is drawn once per frame it makes, on the thread that asked for it.
using TBannerPictureSource = std::function<std::shared_ptr<TGraphic>(int index)>;

// Called on the composing thread for each frame, in order, just before it is appended: the
// frame's index, the number of frames, and the reduced 8-bit bitmap that becomes the frame. It
// may throw (EAbort to cancel); the composition then stops and the exception passes on.
using TBannerFrameEvent = std::function<void(int index, int count, const TBitmap& reduced)>;

// Composes count pictures into a new GIF: each picture is drawn on a work bitmap of the banner
// size as settings.Fit says (stretched over all of it by default), given a palette of
// settings.Colors colours optimized for that frame, reduced onto it with Floyd–Steinberg error
// diffusion and appended with AddBannerFrame. count must be 1 to
// kMaxBannerImages and the settings within their ranges, else EInvalidGraphicOperation. The
// first failure in frame order passes on; nothing of the composition is left behind.
// When output is given, the GIF file is written to it while composing, frame by frame as they are
// appended: exactly the bytes that the result's SaveToStream writes (a failure leaves the output
// incomplete).
std::unique_ptr<TGIFImage> ComposeBanner(int count, const TBannerPictureSource& pictures,
                                         const TBannerSettings& settings,
                                         const TBannerFrameEvent& onFrame = {},
                                         TStream* output = nullptr);
// The same over pictures held by the caller (not changed; read concurrently with threads > 1).
std::unique_ptr<TGIFImage> ComposeBanner(const std::vector<const TBitmap*>& pictures,
                                         const TBannerSettings& settings,
                                         const TBannerFrameEvent& onFrame = {},
                                         TStream* output = nullptr);

struct TDrawnFrames;
// ComposeBanner once the arguments are checked, for a search that composes the same pictures again
// and again: with drawn, the drawn work bitmaps are kept there, or, once it is complete, taken
// from there.
std::unique_ptr<TGIFImage> ComposeWithDrawnFrames(int count, const TBannerPictureSource& pictures,
                                                  const TBannerSettings& settings,
                                                  const TBannerFrameEvent& onFrame, TStream* output,
                                                  TDrawnFrames* drawn);

// Appends reduced as a new frame of gif and tags it: frame 0 first gets a NETSCAPE2.0 loop block
// with loopCount (0: forever), then every frame a Graphic Control Extension whose DelayTime is
// delayTenths × 10 hundredths. Returns the new frame's index.
int AddBannerFrame(TGIFImage& gif, TBitmap& reduced, int delayTenths, int loopCount = 0);

// Writes gif to stream: exactly the bytes of gif.SaveToStream, with the frames' image data
// encoded on up to threads worker threads (0: one per hardware thread; 1: SaveToStream itself).
// The image must not change while it is written.
void SaveBanner(TGIFImage& gif, TStream& stream, int threads);

// The GIF file bytes of a composed banner (the image writes itself, as a save does).
std::vector<uint8_t> BannerBytes(TGIFImage& gif);

}  // namespace zazav
