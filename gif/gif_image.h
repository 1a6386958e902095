// A whole GIF file in memory that is also a platform graphic: logical screen, global colour
// table, frames and the per-image settings; the process-wide defaults and the format registration.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "colorreduce/dither.h"
#include "colorreduce/reduce.h"
#include "gif/codec/image_data.h"
#include "gif/extensions.h"
#include "gif/gif_header.h"
#include "gif/gif_item.h"
#include "gif/gif_subimage.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"
#include "platform/thread.h"

namespace zazav {

class TClock;
class TGIFPainter;

// Drawing and animation options of an image (16 bits).
using TGIFDrawFlags = uint16_t;
inline constexpr TGIFDrawFlags dfOwnThread = 0x0001;
inline constexpr TGIFDrawFlags dfSeeThrough = 0x0002;
inline constexpr TGIFDrawFlags dfPlayFrames = 0x0004;
inline constexpr TGIFDrawFlags dfRepeat = 0x0008;
inline constexpr TGIFDrawFlags dfRepeatForever = 0x0010;
inline constexpr TGIFDrawFlags dfCheckCanvas = 0x0020;
inline constexpr TGIFDrawFlags dfDirectDraw = 0x0040;
inline constexpr TGIFDrawFlags dfFreshBackground = 0x0080;
inline constexpr TGIFDrawFlags dfTileFill = 0x0100;
inline constexpr TGIFDrawFlags dfDitherCube = 0x0200;
inline constexpr TGIFDrawFlags dfDitherIfLowColor = 0x0400;

// Process-wide defaults, copied by every new TGIFImage.
extern TGIFDrawFlags GIFDefaultDrawFlags;  // 0x060F
extern TPaletteReduction GIFDefaultReduction;
extern int32_t GIFDefaultReductionBits;
extern TDitherKind GIFDefaultDither;
extern TGIFEncoding GIFDefaultEncoding;
extern TThreadPriority GIFDefaultPainterPriority;
extern int32_t GIFDefaultSpeedPercent;
extern bool GIFAutoDitherDisplay;

// Whether a display of that depth and plane count shows at most 256 colours: the value the GUI
// gives GIFAutoDitherDisplay for its display (the library alone keeps it false).
constexpr bool DisplayIsLowColor(int bitsPerPixel, int planes) {
  return bitsPerPixel * planes <= 8;
}

// Registers "GIF" ("GIF Image") with the picture format registry. Safe to call more than once.
void RegisterGIFFormat();

using TGIFWarning =
    std::function<void(TPersistent* sender, int severity, const std::string& message)>;

// Frames read from one stream may hold at most this many pixels in all.
inline constexpr int64_t kMaxImagePixels = 4 * kMaxFramePixels;

class TGIFImage : public TGraphic {
 public:
  TGIFImage();
  ~TGIFImage() override;
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;
  std::string ClassName() const override { return "TGIFImage"; }

  // --- contents ---
  TGIFImageList& Frames() { return *frames_; }
  const TGIFImageList& Frames() const { return *frames_; }
  TGIFHeader& ScreenHeader() { return *header_; }
  const TGIFHeader& ScreenHeader() const { return *header_; }
  TGIFGlobalColorMap& ScreenColorMap() { return header_->ColorMap(); }
  TColor ScreenBackgroundColor() { return header_->BackgroundColor(); }

  // Empties the image (frames, global table, screen size); settings and handlers stay.
  void ResetImage();
  // A graphic becomes a new frame (a frame of another image is copied); returns its index.
  // Anything else fails with "Object type not supported for operation".
  int AddFrame(const TPersistent* source);
  int AddFrame(const TGraphic& source) {
    return AddFrame(static_cast<const TPersistent*>(&source));
  }
  // Adds this very frame, which must have been made for this image.
  int AddFrame(std::unique_ptr<TGIFSubImage> frame);

  // --- TGraphic ---
  int Width() const override { return header_->LogicalScreenWidth(); }
  int Height() const override { return header_->LogicalScreenHeight(); }
  // Fail with "Image width/height too small for contained frames" below a frame's extent.
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  bool Empty() const override { return frames_->Empty(); }
  void Draw(TCanvas& canvas, const TRect& rect) override;
  HPALETTE GetPalette() override;
  void SetPalette(HPALETTE palette) override;
  void Assign(const TPersistent* source) override;
  // A bitmap destination receives a copy of ScreenBitmap.
  void AssignTo(TPersistent* dest) const override {
    DispatchAssignTo(*this, dest, &TGIFImage::ScreenBitmap);
  }
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;

  // --- versions and depth ---
  // 0 without frames, else the largest frame version (1 = 87a, 2 = 89a).
  int RequiredVersion() const;
  int ResolutionBits() const;
  int IndexBits() const;

  // --- warnings ---
  virtual void ReportWarning(TPersistent* sender, int severity, const std::string& message);
  TGIFWarning WarningHandler;

  // --- settings (copied from the process-wide defaults) ---
  TGIFDrawFlags DrawFlags() const { return drawFlags_; }
  void SetDrawFlags(TGIFDrawFlags value) { drawFlags_ = value; }
  TPaletteReduction ImportReduction() const { return importReduction_; }
  void SetImportReduction(TPaletteReduction value) { importReduction_ = value; }
  int32_t ImportReductionBits() const { return importReductionBits_; }
  void SetImportReductionBits(int32_t value) { importReductionBits_ = value; }
  TDitherKind ImportDither() const { return importDither_; }
  void SetImportDither(TDitherKind value) { importDither_ = value; }
  TGIFEncoding Encoding() const { return encoding_; }
  void SetEncoding(TGIFEncoding value) { encoding_ = value; }
  TThreadPriority PainterPriority() const { return painterPriority_; }
  void SetPainterPriority(TThreadPriority value) { painterPriority_ = value; }
  int32_t SpeedPercent() const { return speedPercent_; }
  void SetSpeedPercent(int32_t value) { speedPercent_ = value; }
  TColor BackdropColor() const { return backdropColor_; }
  void SetBackdropColor(TColor value) { backdropColor_ = value; }

  // Painter events.
  TNotifyEvent OnPaintStart;
  TNotifyEvent OnFramePaint;
  TNotifyEvent OnFramePainted;
  TNotifyEvent OnLoopRestart;
  TNotifyEvent OnPaintEnd;

  // --- drawing support ---
  // dfDitherCube set, and dfDitherIfLowColor clear or GIFAutoDitherDisplay set.
  bool UsesDither() const;
  // Frame 0 at the logical screen size, cached: a copy of its FrameBitmap when it fills the
  // screen, else drawn scaled (opaque) into a screen-sized bitmap. nullptr for an empty image, or
  // when a progress handler cancelled the rendering of frame 0.
  TBitmap* ScreenBitmap();
  // The cached screen bitmap, made empty at screen size when absent.
  TBitmap& NewScreenBitmap();
  TBitmap* CachedBitmap() const { return cachedBitmap_.get(); }
  // Stops the painter of the image's own Draw, then frees the screen bitmap.
  void DropCachedBitmap();
  HPALETTE CachedPalette() const { return cachedPalette_; }
  // Draws bitmap (a picture of the logical screen) into rect of canvas: stretched, or with
  // dfTileFill as copies at its own size from rect's top-left while inside rect.
  void PaintScreenBitmap(TCanvas& canvas, const TRect& rect, TBitmap& bitmap);

  // --- animation (on the main thread) ---
  // Makes a painter of this image for rect of canvas (see TGIFPainter) and registers it. Returns
  // a threaded painter (dfOwnThread) for the caller to start with StartPlaying; runs an inline
  // one to its end right here and returns nullptr (raising again a failure the painter kept).
  // Nothing is made for an empty image or an empty rect. A one-frame image is painted inline,
  // once. slot, when given, receives the painter (nullptr for none) and is cleared when the
  // painter detaches.
  TGIFPainter* StartPainter(TGIFPainter** slot, TCanvas& canvas, TGIFDrawFlags flags,
                            const TRect& rect);
  // Stops every painter of the image and waits for the threaded ones to leave (running the
  // synchronised calls they wait on, never blocking), then frees the screen bitmap.
  void StopAllPainting();
  // Stops the painter of the image's own Draw (waiting as above for a threaded one), then frees
  // the screen bitmap.
  void StopDrawing();
  std::recursive_mutex& ActivePaintersLock() { return activePaintersLock_; }
  // Under ActivePaintersLock: the painters that have not yet detached.
  std::vector<TGIFPainter*>& ActivePainters() { return activePainters_; }
  TGIFPainter* DrawingPainter() const { return drawingPainter_; }
  bool InDraw() const { return inDraw_; }
  // The clock the image's painters take time from and wait on; nullptr (the default) is
  // SystemClock(). A TVirtualClock plays an animation at full speed. Not copied by Assign; must
  // outlive the painters.
  TClock* PainterClock() const { return painterClock_; }
  void SetPainterClock(TClock* clock) { painterClock_ = clock; }

 private:
  friend class TGIFSubImage;

  // Grows the logical screen (placement of a frame); drops the screen bitmap.
  void GrowScreen(int width, int height);
  void AssignImage(const TGIFImage& source);
  void AssignOther(const TPersistent* source);
  // Stops the drawing painter (the loop of StopDrawing) without touching the screen bitmap.
  void StopDrawingPainter();

  std::unique_ptr<TGIFImageList> frames_;
  std::unique_ptr<TGIFHeader> header_;
  HPALETTE cachedPalette_;
  std::recursive_mutex activePaintersLock_;
  std::vector<TGIFPainter*> activePainters_;
  TGIFDrawFlags drawFlags_;
  TPaletteReduction importReduction_;
  int32_t importReductionBits_;
  TDitherKind importDither_;
  TGIFEncoding encoding_;
  std::unique_ptr<TBitmap> cachedBitmap_;
  TGIFPainter* drawingPainter_ = nullptr;
  TThreadPriority painterPriority_;
  int32_t speedPercent_;
  TColor backdropColor_ = clNone;
  TClock* painterClock_ = nullptr;
  bool inDraw_ = false;
  bool inPaletteQuery_ = false;
  // Pixels of the frames read so far by LoadFromStream (bounded by kMaxImagePixels).
  int64_t pixelsRead_ = 0;
  bool loading_ = false;
};

}  // namespace zazav
