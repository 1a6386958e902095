// The animation painter: plays the frames of a TGIFImage on a canvas with their delays, disposal
// methods and loop count, on a thread of its own or inline on the calling thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/geometry.h"
#include "platform/thread.h"

namespace zazav {

// Timing of every painter. A frame stays for its Delay Time × DelayUnitMs milliseconds (12, not
// the 10 ms in which GIF89a counts); FallbackDelay units without a Graphic Control Extension or
// with a Delay Time of 0; never fewer than ShortestDelay units; inline painters never more than
// LongestDelay units.
inline constexpr int DelayUnitMs = 12;
inline constexpr int FallbackDelay = 10;
inline constexpr int ShortestDelay = 3;
inline constexpr int LongestDelay = 1000;

// What a painter of image shows where no frame has painted: BackdropColor when it is not clNone,
// else the colour of the Background Color Index when the global colour table has entries, else
// clWindow.
TColor PainterBackgroundColor(TGIFImage& image);

// One run of an image's animation on one canvas. Made by TGIFImage::StartPainter, never directly.
//
// With dfOwnThread the painter is a thread: it waits out the delays and renders the next frame's
// bitmap ahead on that thread, and runs every paint and event on the main thread through
// TThread::Synchronize; it deletes itself when its run ends, after FinishPainting has detached it
// from the image (on the main thread). Without dfOwnThread the whole run happens inside
// StartPainter on the calling thread, pumping ProcessMessages while it waits.
//
// Events are called with the painter as sender, in this order: OnPaintStart; per frame the wait,
// OnFramePaint, the paint, OnFramePainted; OnLoopRestart before every pass after the first;
// OnPaintEnd. The last frame stays shown.
class TGIFPainter : public TThread {
 public:
  // slot: the image's reference to the painter (its DrawingPainter), set to this painter; may be
  // nullptr. Buffers are made here, from canvas under rect; canvas must outlive the painter.
  TGIFPainter(TGIFPainter** slot, TGIFImage* image, TCanvas* canvas, const TRect& rect,
              TGIFDrawFlags flags);
  ~TGIFPainter() override;
  std::string ClassName() const override { return "TGIFPainter"; }

  // Resumes a threaded painter; nothing for an inline one.
  void StartPlaying();
  // Marks the painter terminated; a threaded one is also woken from its wait (and started when it
  // never was), so that it ends at once.
  void StopPlaying();
  // Runs an inline painter's whole body on the calling thread, then releases it (FinishPainting,
  // then delete). A failure the body kept is raised again here, after the release.
  static void RunInline(TGIFPainter* painter);

  TGIFImage* SourceImage() const { return sourceImage_; }
  TCanvas* TargetCanvas() const { return targetCanvas_; }
  const TRect& PaintRect() const { return paintRect_; }
  TGIFDrawFlags PainterFlags() const { return painterFlags_; }
  bool OwnsThread() const { return (painterFlags_ & dfOwnThread) != 0; }
  int32_t SpeedPercent() const { return speedPercent_; }
  TColor BackgroundColor() const { return backgroundColor_; }
  // The frame being shown; -1 before the first and after the end. An OnFramePainted handler may
  // move it: the run then goes on from the frame it names.
  int32_t CurrentFrame() const { return currentFrame_; }
  void SetCurrentFrame(int32_t value) { currentFrame_ = value; }
  int FrameDisposal() const { return frameDisposal_; }
  int PriorDisposal() const { return priorDisposal_; }
  bool HasPainted() const { return hasPainted_; }
  TBitmap* ComposeBuffer() const { return composeBuffer_.get(); }
  TBitmap* ScratchBuffer() const { return scratchBuffer_.get(); }
  TBitmap* SavedBackground() const { return savedBackground_.get(); }

  // Called by the image's destructor, under its ActivePainters lock: the painter no longer
  // touches the image.
  void DetachImage() { sourceImage_ = nullptr; }

  TNotifyEvent OnPaintStart;
  TNotifyEvent OnFramePaint;
  TNotifyEvent OnFramePainted;
  TNotifyEvent OnLoopRestart;
  TNotifyEvent OnPaintEnd;

 protected:
  void Execute() override;

 private:
  void Play();
  void WaitBeforeFrame(TGIFSubImage& frame);
  void PaintPlain();
  void PaintComposed();
  void RestoreBackground(TBitmap& buffer);
  void RunSynchronized(const std::function<void()>& method);
  void CallEvent(const TNotifyEvent& handler);
  // Detaches the painter from its image (under the ActivePainters lock) and releases its buffers.
  void FinishPainting();

  std::atomic<TGIFImage*> sourceImage_;
  TCanvas* targetCanvas_;
  TRect paintRect_;
  TGIFDrawFlags painterFlags_;
  int32_t speedPercent_;
  TClock* clock_;
  TColor backgroundColor_ = clWindow;
  std::atomic<int32_t> currentFrame_{-1};
  uint8_t frameDisposal_ = 1;
  uint8_t priorDisposal_ = 1;
  std::unique_ptr<TBitmap> composeBuffer_;
  std::unique_ptr<TBitmap> scratchBuffer_;
  std::unique_ptr<TBitmap> savedBackground_;
  TCanvasHandle watchedCanvas_;
  std::atomic<bool> hasPainted_{false};
  TGIFPainter** ownerSlot_ = nullptr;
  std::unique_ptr<TSimpleEvent> wakeEvent_;
  std::exception_ptr storedFailure_;
  TNotifyEvent pendingHandler_;
  // Timing of the body (milliseconds of clock_).
  int64_t delay_ = 0;
  int64_t plannedWait_ = 0;
  int64_t lastTick_ = 0;
};

}  // namespace zazav
