// The banner composer: turns a sequence of pictures into a looping animated GIF. It knows
// nothing of windows; the GUI and the command line call the same code, so the same pictures and
// settings give the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/geometry.h"
#include "platform/stream.h"

namespace zazav {

class TGIFImage;

inline constexpr int kMaxBannerImages = 40;
inline constexpr int kMinBannerSide = 90;
inline constexpr int kMaxBannerSide = 999;
inline constexpr int kMinBannerDelay = 1;   // tenths of a second
inline constexpr int kMaxBannerDelay = 99;  // tenths of a second
inline constexpr int kDefaultBannerDelay = 3;
inline constexpr int kMaxBannerThreads = 64;
inline constexpr int kMinBannerColors = 2;
inline constexpr int kMaxBannerColors = 256;
inline constexpr int kMaxBannerLoopCount = 65535;
inline constexpr int kMaxBannerDither = 100;
inline constexpr int kMaxBannerLossy = 255;
inline constexpr int kMaxBannerRefinement = 16;

// How a picture is laid on the banner. bfStretch fills the banner without keeping the aspect
// ratio; bfContain keeps it, centred, the margins filled with the background colour; bfCover
// keeps it and fills the banner, cutting the overflow evenly off both sides. All of them use the
// same resampling (area average when shrinking, bilinear when enlarging).
enum class TBannerFit { bfStretch, bfContain, bfCover };

struct TBannerSettings {
  int Width = 130;                        // kMinBannerSide .. kMaxBannerSide
  int Height = 130;                       // kMinBannerSide .. kMaxBannerSide
  int DelayTenths = kDefaultBannerDelay;  // kMinBannerDelay .. kMaxBannerDelay
  // Worker threads that stretch and reduce frames; 0 means one per hardware thread. The output
  // never depends on it.
  int Threads = 0;
  TBannerFit Fit = TBannerFit::bfStretch;
  // The margins of bfContain. (Picture files with transparency are laid over it when loaded: see
  // PictureFileSource.)
  TColor Background = clWhite;
  // Each frame's delay in tenths of a second (kMinBannerDelay .. kMaxBannerDelay), frame by
  // frame; frames past the end take the last value. Empty: DelayTenths for every frame. At most
  // kMaxBannerImages values.
  std::vector<int> FrameDelays;
  // The loop block's count: 0 plays forever, N repeats N more times (0 .. kMaxBannerLoopCount).
  int LoopCount = 0;
  // Colours of each frame's palette (kMinBannerColors .. kMaxBannerColors). Below 256 the
  // frames' colour tables and codes shrink to the smallest power of two that holds them.
  int Colors = kMaxBannerColors;
  // Colours frame by frame (each as Colors); frames past the end take the last value. Empty:
  // Colors for every frame. At most kMaxBannerImages values.
  std::vector<int> FrameColors;
  // Strength of the error diffusion in percent: 100 (the default) is full Floyd–Steinberg, 0 none
  // (every pixel takes its nearest palette colour), values between pass on that share of each
  // pixel's error. Weaker diffusion leaves flat areas flat: smaller files, less noise at few
  // colours.
  int Dither = kMaxBannerDither;
  // Lossy LZW distance, 0 (the default: exact) to kMaxBannerLossy: a pixel may take the colour of a
  // string the coder already knows when it lies within this distance (RGB levels) of its own; see
  // MakeLossyLZWPixels. Larger values give smaller files and coarser pictures.
  int Lossy = 0;
  // Rounds of k-means that move each frame's octree palette toward its pixels (0, the default,
  // to kMaxBannerRefinement; see RefinePalette). Worth it at a few dozen colours.
  int PaletteRefinement = 0;
};

// The delay of frame index (0-based) under settings, in tenths of a second.
int BannerFrameDelay(const TBannerSettings& settings, int index);
// The colour count of frame index (0-based) under settings.
int BannerFrameColors(const TBannerSettings& settings, int index);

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

// ComposeBanner's checks of its arguments: EInvalidGraphicOperation unless count pictures with
// settings make a banner.
void CheckComposeArguments(int count, const TBannerSettings& settings);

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
