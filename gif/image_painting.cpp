// TGIFImage on a canvas: its Draw, and its side of animation (starting painters, and stopping and
// waiting for them before anything they read changes).
#include <algorithm>
#include <mutex>

#include "gif/gif_image.h"
#include "gif/gif_painter.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace zazav {

namespace {

// One turn of waiting for threaded painters on the main thread: the synchronised calls they wait
// on run, and when there were none the processor is yielded. Never blocks.
void RunPendingCallsOrYield() {
  // One batch: a painter that is not stopped may queue its next call at once.
  if (!IsMainThread() || !CheckSynchronize(0)) YieldProcessor();
}

}  // namespace

void TGIFImage::Draw(TCanvas& canvas, const TRect& rect) {
  if (inDraw_ || Empty()) return;
  inDraw_ = true;
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{inDraw_};
  const bool tile = (drawFlags_ & dfTileFill) != 0;
  const bool direct = (drawFlags_ & dfDirectDraw) != 0;

  if (frames_->Count() == 1 || (drawFlags_ & dfPlayFrames) == 0) {
    frames_->FrameAt(0)->DrawScaled(canvas, rect, tile, (drawFlags_ & dfSeeThrough) != 0);
    return;
  }
  if (cachedBitmap_ != nullptr && !direct) {
    PaintScreenBitmap(canvas, rect, *cachedBitmap_);
    return;
  }

  std::lock_guard lock(activePaintersLock_);
  // The animation already playing here goes on.
  if (drawingPainter_ != nullptr && drawingPainter_->TargetCanvas() == &canvas &&
      drawingPainter_->PaintRect() == rect) {
    return;
  }
  StopDrawing();
  TCanvas* target = &canvas;
  TRect area = rect;
  if (!direct) {
    // The painter draws on the screen bitmap, which starts as the destination looks now.
    TBitmap& screen = NewScreenBitmap();
    target = &screen.Canvas();
    area = target->ClipRect();
    target->CopyRect(area, canvas, rect);
  }
  StartPainter(&drawingPainter_, *target, drawFlags_, area);
  if (drawingPainter_ != nullptr) {
    drawingPainter_->StartPlaying();
    if (!direct) {
      while (drawingPainter_ != nullptr && !drawingPainter_->Terminated() &&
             !drawingPainter_->HasPainted()) {
        RunPendingCallsOrYield();
      }
      if (TBitmap* screen = ScreenBitmap(); screen != nullptr) {
        PaintScreenBitmap(canvas, rect, *screen);
      }
    }
  } else if (!direct && cachedBitmap_ != nullptr) {
    // An inline painter has played on the screen bitmap: its last picture is shown here.
    PaintScreenBitmap(canvas, rect, *cachedBitmap_);
  }
}

void TGIFImage::PaintScreenBitmap(TCanvas& canvas, const TRect& rect, TBitmap& bitmap) {
  if ((drawFlags_ & dfTileFill) == 0) {
    canvas.StretchDraw(rect, bitmap);
    return;
  }
  const int width = Width();
  const int height = Height();
  if (width <= 0 || height <= 0) return;
  for (int top = rect.Top; top < rect.Bottom; top += height) {
    for (int left = rect.Left; left < rect.Right; left += width) {
      canvas.StretchDraw(Rect(left, top, left + width, top + height), bitmap);
    }
  }
}

TGIFPainter* TGIFImage::StartPainter(TGIFPainter** slot, TCanvas& canvas, TGIFDrawFlags flags,
                                     const TRect& rect) {
  if (Empty() || rect.Left >= rect.Right || rect.Top >= rect.Bottom) {
    if (slot != nullptr) *slot = nullptr;
    return nullptr;
  }
  if (frames_->Count() == 1) flags &= static_cast<TGIFDrawFlags>(~(dfOwnThread | dfPlayFrames));
  TGIFPainter* painter = nullptr;
  {
    std::lock_guard lock(activePaintersLock_);
    painter = new TGIFPainter(slot, this, &canvas, rect, flags);
    activePainters_.push_back(painter);
  }
  painter->OnPaintStart = OnPaintStart;
  painter->OnFramePaint = OnFramePaint;
  painter->OnFramePainted = OnFramePainted;
  painter->OnLoopRestart = OnLoopRestart;
  painter->OnPaintEnd = OnPaintEnd;
  if ((flags & dfOwnThread) != 0) {
    painter->SetPriority(painterPriority_);
    return painter;
  }
  // The whole animation plays here; the painter is gone when this returns (and has cleared the
  // slot when it pointed at it).
  TGIFPainter::RunInline(painter);
  if (slot != nullptr) *slot = nullptr;
  return nullptr;
}

void TGIFImage::StopDrawingPainter() {
  for (;;) {
    std::unique_lock lock(activePaintersLock_);
    TGIFPainter* painter = drawingPainter_;
    if (painter == nullptr) return;
    painter->StopPlaying();
    // An inline painter leaves at its next check, up the stack of this thread.
    if (!painter->OwnsThread()) return;
    lock.unlock();
    RunPendingCallsOrYield();
  }
}

void TGIFImage::StopDrawing() {
  StopDrawingPainter();
  DropCachedBitmap();
}

void TGIFImage::StopAllPainting() {
  struct TDrop {
    TGIFImage& image;
    ~TDrop() { image.DropCachedBitmap(); }
  } drop{*this};
  for (;;) {
    std::unique_lock lock(activePaintersLock_);
    if (activePainters_.empty()) return;
    int threaded = 0;
    for (auto it = activePainters_.rbegin(); it != activePainters_.rend(); ++it) {
      (*it)->StopPlaying();
      if ((*it)->OwnsThread()) ++threaded;
    }
    lock.unlock();
    if (threaded == 0) return;
    // Threaded painters leave the list themselves, in their end handler on this thread.
    RunPendingCallsOrYield();
  }
}

void TGIFImage::DropCachedBitmap() {
  if (drawingPainter_ != nullptr) StopDrawingPainter();
  cachedBitmap_.reset();
}

}  // namespace zazav
