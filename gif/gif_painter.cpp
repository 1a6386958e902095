#include "gif/gif_painter.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "gif/extensions.h"
#include "gif/gif_subimage.h"
#include "platform/application.h"
#include "platform/exceptions.h"

namespace zazav {

namespace {

// round(number × numerator / denominator), halves away from zero, when it fits in 32 signed bits.
bool ScaleDelay(int64_t number, int64_t numerator, int64_t denominator, int64_t& result) {
  if (denominator <= 0) return false;
  if (number > std::numeric_limits<int32_t>::max() || number < std::numeric_limits<int32_t>::min())
    return false;
  const int64_t product = number * numerator;
  const int64_t magnitude = ((product < 0 ? -product : product) + denominator / 2) / denominator;
  const int64_t value = product < 0 ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
    return false;
  result = value;
  return true;
}

// Disposal Methods 4 to 7 are reserved by GIF89a: such a frame is painted as one whose picture
// stays (method 1).
int KnownDisposal(int method) {
  return method >= 0 && method <= 3 ? method : 1;
}

// A 24-bit bitmap of the rectangle's size holding what canvas shows under rect.
std::unique_ptr<TBitmap> CopyOfCanvas(TCanvas& canvas, const TRect& rect) {
  auto bitmap = std::make_unique<TBitmap>(rect.Width(), rect.Height(), TPixelFormat::pf24bit);
  bitmap->Canvas().CopyRect(Rect(0, 0, rect.Width(), rect.Height()), canvas, rect);
  return bitmap;
}

// Calls paint for every frame-sized tile of the frame inside area: the first at area's top-left
// plus the frame's position, then every screen width and screen height while inside area.
template <class Paint>
void ForEachTile(const TGIFSubImage& frame, int screenWidth, int screenHeight, const TRect& area,
                 Paint paint) {
  for (int top = area.Top + frame.ImageTopPosition(); top < area.Bottom; top += screenHeight) {
    for (int left = area.Left + frame.ImageLeftPosition(); left < area.Right; left += screenWidth) {
      paint(Rect(left, top, left + frame.ImageWidth(), top + frame.ImageHeight()));
      if (screenWidth <= 0) break;
    }
    if (screenHeight <= 0) break;
  }
}

}  // namespace

TColor PainterBackgroundColor(TGIFImage& image) {
  if (image.BackdropColor() != clNone) return image.BackdropColor();
  if (image.ScreenColorMap().Count() > 0) return image.ScreenBackgroundColor();
  return clWindow;
}

TGIFPainter::TGIFPainter(TGIFPainter** slot, TGIFImage* image, TCanvas* canvas, const TRect& rect,
                         TGIFDrawFlags flags)
    : sourceImage_(image),
      targetCanvas_(canvas),
      paintRect_(rect),
      painterFlags_(flags),
      speedPercent_(image->SpeedPercent()),
      clock_(image->PainterClock() != nullptr ? image->PainterClock() : &SystemClock()) {
  SetFreeOnTerminate(true);
  OnTerminate = [this](TThread*) {
    FinishPainting();
    // A failure kept by the body, or one that escaped it, has no caller on this thread: it goes
    // to the application's handler on the main thread.
    HandleApplicationException(storedFailure_);
    HandleApplicationException(FatalException());
  };
  if ((flags & dfOwnThread) != 0 && (flags & dfPlayFrames) != 0 && image->Frames().Count() > 1 &&
      speedPercent_ >= 0) {
    wakeEvent_ = std::make_unique<TSimpleEvent>(false, false);
  }
  backgroundColor_ = PainterBackgroundColor(*image);
  // The canvas's surface is remembered here, on the thread that owns the canvas.
  if ((flags & dfCheckCanvas) != 0) watchedCanvas_ = canvas->Handle();

  bool restoresBackground = (flags & dfFreshBackground) != 0;
  bool restoresPrevious = false;
  for (int i = 0; i < image->Frames().Count(); ++i) {
    const TGIFGraphicControlExtension* control = image->Frames().FrameAt(i)->ControlExtension();
    if (control == nullptr) continue;
    restoresBackground = restoresBackground || control->DisposalMethod() == 2;
    restoresPrevious = restoresPrevious || control->DisposalMethod() == 3;
  }
  if (restoresBackground && (flags & dfSeeThrough) != 0) {
    savedBackground_ = CopyOfCanvas(*canvas, rect);
  }
  if (restoresBackground || restoresPrevious) {
    composeBuffer_ = CopyOfCanvas(*canvas, rect);
    composeBuffer_->Canvas().BrushColor = backgroundColor_;
    scratchBuffer_ = std::make_unique<TBitmap>(rect.Width(), rect.Height(), TPixelFormat::pf24bit);
    scratchBuffer_->Canvas().BrushColor = backgroundColor_;
  }
  ownerSlot_ = slot;
  if (slot != nullptr) *slot = this;
}

TGIFPainter::~TGIFPainter() = default;

void TGIFPainter::StartPlaying() {
  if (OwnsThread()) Start();
}

void TGIFPainter::StopPlaying() {
  Terminate();
  if (!OwnsThread()) return;
  if (wakeEvent_ != nullptr) wakeEvent_->SetEvent();
  SetPriority(TThreadPriority::tpNormal);
  if (Suspended()) Start();
}

void TGIFPainter::RunInline(TGIFPainter* painter) {
  std::exception_ptr failure;
  {
    // Released on every path, also when a failure that is not kept passes.
    struct TRelease {
      TGIFPainter* painter;
      ~TRelease() {
        painter->FinishPainting();
        delete painter;
      }
    } release{painter};
    painter->Execute();
    failure = painter->storedFailure_;
  }
  if (failure != nullptr) std::rethrow_exception(failure);
}

void TGIFPainter::Execute() {
  try {
    Play();
  } catch (const Exception&) {
    Terminate();
    storedFailure_ = std::current_exception();
  }
}

void TGIFPainter::Play() {
  const bool ownThread = OwnsThread();
  const bool playFrames = (painterFlags_ & dfPlayFrames) != 0;
  const bool repeatForever = (painterFlags_ & dfRepeatForever) != 0;
  currentFrame_ = 0;
  CallEvent(OnPaintStart);
  hasPainted_ = false;
  int loopsLeft = 1;
  int loopStart = 0;
  bool loopSeen = false;
  delay_ = ownThread ? 0 : 1;
  priorDisposal_ = 1;
  lastTick_ = clock_->NowMs();
  plannedWait_ = 0;

  while ((loopsLeft != 0 || repeatForever) && !Terminated()) {
    currentFrame_ = loopStart;
    if (hasPainted_) CallEvent(OnLoopRestart);
    bool paintedThisPass = false;
    while (!Terminated()) {
      TGIFImage* image = sourceImage_;
      if (image == nullptr || currentFrame_ < 0 || currentFrame_ >= image->Frames().Count()) break;
      TGIFSubImage& frame = *image->Frames().FrameAt(currentFrame_);
      if (frame.IsEmpty()) break;
      WaitBeforeFrame(frame);
      if (Terminated()) break;
      CallEvent(OnFramePaint);
      if (Terminated()) break;

      frameDisposal_ = 1;
      for (int i = 0; i < frame.Extensions().Count(); ++i) {
        TGIFExtension* extension = frame.Extensions().ExtensionAt(i);
        if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extension)) {
          if (loopSeen) continue;
          loopSeen = true;
          loopsLeft = loop->LoopCount;
          loopStart = currentFrame_;
          if ((loop->LoopCount == 0 || repeatForever) && ownThread) loopsLeft = -1;
        } else if (auto* control = dynamic_cast<TGIFGraphicControlExtension*>(extension)) {
          frameDisposal_ = static_cast<uint8_t>(control->DisposalMethod());
        }
      }

      if (composeBuffer_ != nullptr) {
        RunSynchronized([this] { PaintComposed(); });
      } else {
        RunSynchronized([this] { PaintPlain(); });
      }
      priorDisposal_ = frameDisposal_;
      if (Terminated()) break;
      paintedThisPass = true;

      delay_ = FallbackDelay;
      if (const TGIFGraphicControlExtension* control = frame.ControlExtension();
          control != nullptr && control->DelayTime() > 0) {
        delay_ = control->DelayTime();
        if (delay_ < ShortestDelay) delay_ = ShortestDelay;
        if (delay_ > LongestDelay && !ownThread) delay_ = LongestDelay;
      }

      const int32_t noted = currentFrame_;
      CallEvent(OnFramePainted);
      if (Terminated()) break;
      if (currentFrame_ == noted) currentFrame_ = noted + 1;
      if (!playFrames) break;
    }
    if (loopsLeft > 0) --loopsLeft;
    if (!playFrames || (painterFlags_ & dfRepeat) == 0) break;
    // A pass that showed no frame (its first frame has no pixels) would repeat without ever
    // waiting: the run ends instead.
    if (!paintedThisPass) break;
  }
  currentFrame_ = -1;
  CallEvent(OnPaintEnd);
}

void TGIFPainter::WaitBeforeFrame(TGIFSubImage& frame) {
  if (delay_ <= 0) {
    clock_->Yield();
    return;
  }
  // The frame's bitmap is made now, on this thread, so that its paint only copies it.
  frame.FrameBitmap();
  const int64_t now = clock_->NowMs();
  const bool ownThread = OwnsThread();
  if (speedPercent_ > 0) {
    // Half of what the previous cycle overran its planned wait is taken off this one.
    const int64_t lag = (now - lastTick_ - plannedWait_) / 2;
    int64_t scaled = 0;
    if (ScaleDelay(delay_ * DelayUnitMs - lag, 100, speedPercent_, scaled)) {
      delay_ = scaled;
      plannedWait_ = scaled;
    } else {
      delay_ = int64_t{LongestDelay} * DelayUnitMs;
      plannedWait_ = 0;
    }
  } else if (ownThread) {
    delay_ = -1;
  } else {
    delay_ = int64_t{LongestDelay} * DelayUnitMs;
  }
  lastTick_ = now;

  if (ownThread) {
    if (delay_ > 0 || speedPercent_ == 0) {
      const int timeout = static_cast<int>(delay_);
      TWaitResult result = TWaitResult::wrTimeout;
      if (wakeEvent_ != nullptr) {
        result = clock_->WaitFor(*wakeEvent_, timeout);
      } else {
        clock_->Sleep(timeout);
      }
      if (result == TWaitResult::wrSignaled) {
        plannedWait_ = 0;
        lastTick_ = clock_->NowMs();
      }
    }
    return;
  }
  int64_t left = std::max<int64_t>(delay_, 1);
  int64_t mark = now;
  while (left > 0 && !Terminated()) {
    clock_->Sleep(static_cast<int>(std::min<int64_t>(left, 100)));
    const int64_t t = clock_->NowMs();
    left -= t - mark;
    mark = t;
    // A request to quit is left for the loop and ends the run.
    if (!Terminated() && !ProcessMessages()) Terminate();
  }
  delay_ = left;
}

void TGIFPainter::PaintPlain() {
  TGIFImage* image = sourceImage_;
  if (image == nullptr) return;
  TGIFSubImage& frame = *image->Frames().FrameAt(currentFrame_);
  frame.DrawScaled(*targetCanvas_, paintRect_, (painterFlags_ & dfTileFill) != 0,
                   (painterFlags_ & dfSeeThrough) != 0);
  hasPainted_ = true;
  targetCanvas_->Bitmap().Changed();
}

void TGIFPainter::PaintComposed() {
  TGIFImage* image = sourceImage_;
  if (image == nullptr) return;
  if ((painterFlags_ & dfCheckCanvas) != 0 && !watchedCanvas_.Valid()) {
    Terminate();
    return;
  }
  TGIFSubImage& frame = *image->Frames().FrameAt(currentFrame_);
  const bool restoreFirst = (painterFlags_ & dfFreshBackground) != 0 && currentFrame_ == 0;
  const int disposal = KnownDisposal(frameDisposal_);
  const int prior = KnownDisposal(priorDisposal_);

  // Where the frame is drawn, and which buffer is then shown (none: drawn on the target).
  TCanvas* chosen = nullptr;
  TRect area;
  TBitmap* shown = nullptr;
  const TRect whole = Rect(0, 0, paintRect_.Width(), paintRect_.Height());
  if (disposal != 3) {
    chosen = &composeBuffer_->Canvas();
    area = whole;
    shown = composeBuffer_.get();
  } else if (prior == 0 || prior == 1) {
    // The compose buffer keeps the picture without this frame, which is what follows it.
    chosen = targetCanvas_;
    area = paintRect_;
  } else {
    scratchBuffer_->Canvas().CopyRect(whole, composeBuffer_->Canvas(), whole);
    chosen = &scratchBuffer_->Canvas();
    area = whole;
    shown = scratchBuffer_.get();
  }
  // Palettes need no selecting: the buffers hold true colour.
  if (restoreFirst) RestoreBackground(*composeBuffer_);
  frame.DrawScaled(*chosen, area, (painterFlags_ & dfTileFill) != 0,
                   (painterFlags_ & dfSeeThrough) != 0);
  if (shown != nullptr) {
    const TCopyMode mode = targetCanvas_->CopyMode;
    targetCanvas_->CopyMode = TCopyMode::cmSrcCopy;
    targetCanvas_->CopyRect(paintRect_, shown->Canvas(), whole);
    targetCanvas_->CopyMode = mode;
  }
  if (disposal == 2) RestoreBackground(*composeBuffer_);
  hasPainted_ = true;
  targetCanvas_->Bitmap().Changed();
}

void TGIFPainter::RestoreBackground(TBitmap& buffer) {
  TGIFImage* image = sourceImage_;
  if (image == nullptr) return;
  TGIFSubImage& frame = *image->Frames().FrameAt(currentFrame_);
  // The buffers have their own origin: the screen they show starts at their (0, 0).
  const TRect whole = Rect(0, 0, buffer.Width(), buffer.Height());
  const bool tiled = (painterFlags_ & dfTileFill) != 0;
  TCanvas& canvas = buffer.Canvas();
  if ((painterFlags_ & dfSeeThrough) != 0 && savedBackground_ != nullptr) {
    const auto copyBack = [&](const TRect& r) {
      canvas.CopyRect(r, savedBackground_->Canvas(), r);
    };
    if (tiled) {
      ForEachTile(frame, image->Width(), image->Height(), whole, copyBack);
    } else {
      copyBack(frame.FrameRectIn(whole));
    }
    return;
  }
  if (tiled) {
    // Every tile of the frame, in the painter's background colour.
    const TColor brush = canvas.BrushColor;
    canvas.BrushColor = backgroundColor_;
    ForEachTile(frame, image->Width(), image->Height(), whole,
                [&](const TRect& r) { canvas.FillRect(r); });
    canvas.BrushColor = brush;
  } else {
    canvas.FillRect(frame.FrameRectIn(whole));
  }
}

void TGIFPainter::RunSynchronized(const std::function<void()>& method) {
  if (Terminated()) return;
  if (!OwnsThread()) {
    method();
    return;
  }
  // A call queued before the painter was stopped does nothing once it is run.
  Synchronize([&] {
    if (!Terminated()) method();
  });
}

void TGIFPainter::CallEvent(const TNotifyEvent& handler) {
  if (!handler) return;
  pendingHandler_ = handler;
  struct TClear {
    TNotifyEvent& pending;
    ~TClear() { pending = nullptr; }
  } clear{pendingHandler_};
  RunSynchronized([this] { pendingHandler_(this); });
}

void TGIFPainter::FinishPainting() {
  if (TGIFImage* image = sourceImage_; image != nullptr) {
    std::lock_guard lock(image->ActivePaintersLock());
    if (ownerSlot_ != nullptr && *ownerSlot_ == this) *ownerSlot_ = nullptr;
    auto& painters = image->ActivePainters();
    painters.erase(std::remove(painters.begin(), painters.end(), this), painters.end());
    sourceImage_ = nullptr;
  }
  composeBuffer_.reset();
  scratchBuffer_.reset();
  savedBackground_.reset();
  wakeEvent_.reset();
}

}  // namespace zazav
