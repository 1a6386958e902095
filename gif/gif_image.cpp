/*
 * Implements the GIF image object: it owns the frame list and the header, gives new images their
 * defaults and registers the format with the picture class. Frames enter through AddFrame;
 * SetWidth and SetHeight keep the logical screen at least as large as every frame, and version and
 * colour depth are the largest needs over the header and the frames. A palette handle and a screen
 * bitmap are cached and dropped through DropCachedBitmap whenever frames, size or palette change.
 * Copying, loading and saving report a start, and TProgressEnd reports their end on every path.
 */
#include "gif/gif_image.h"

#include <algorithm>
#include <exception>
#include <typeindex>

#include "gif/codec/gif_error.h"
#include "gif/gif_painter.h"
#include "gif/gif_writer.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/muldiv.h"

namespace zazav {

// These defaults are read only by the constructor, so changing them affects images created
// afterwards, not existing ones.
TGIFDrawFlags GIFDefaultDrawFlags =
    dfOwnThread | dfSeeThrough | dfPlayFrames | dfRepeat | dfDitherCube | dfDitherIfLowColor;
TPaletteReduction GIFDefaultReduction = TPaletteReduction::prColorCube;
int32_t GIFDefaultReductionBits = 8;
TDitherKind GIFDefaultDither = TDitherKind::dkNearest;
TGIFEncoding GIFDefaultEncoding = TGIFEncoding::enLZW;
TThreadPriority GIFDefaultPainterPriority = TThreadPriority::tpNormal;
int32_t GIFDefaultSpeedPercent = 100;
// Whether the display shows at most 256 colours (then frames are dithered onto the colour cube
// by default). The library never looks at a display: it starts false, which is right for every
// headless use and for true-colour displays, and registration leaves it alone. The GUI, once it
// knows its display, sets it to DisplayIsLowColor(depth, planes) of that display.
bool GIFAutoDitherDisplay = false;

void RegisterGIFFormat() {
  TPicture::RegisterFileFormat("GIF", "GIF Image", std::type_index(typeid(TGIFImage)),
                               [] { return std::make_unique<TGIFImage>(); });
}

namespace {

// Reports the end of a long operation on every path: 100 % after success, 0 % when a failure
// passes.
class TProgressEnd {
 public:
  // The count of exceptions in flight is taken here so that the destructor can tell whether it
  // runs during unwinding.
  TProgressEnd(TGraphic& graphic, TPersistent* sender, bool redrawNow, std::string message)
      : graphic_(graphic),
        sender_(sender),
        redrawNow_(redrawNow),
        message_(std::move(message)),
        exceptions_(std::uncaught_exceptions()) {}
  // noexcept(false) lets a failing handler's exception escape after success; while another
  // exception is passing, the handler's own is swallowed, since throwing then would terminate the
  // program.
  ~TProgressEnd() noexcept(false) {
    const bool failing = std::uncaught_exceptions() > exceptions_;
    try {
      graphic_.Progress(sender_, TProgressStage::psEnding, failing ? 0 : 100, redrawNow_, TRect{},
                        message_);
    } catch (...) {
      if (!failing) throw;
    }
  }
  // Copying is forbidden because each copy would report the end once more.
  TProgressEnd(const TProgressEnd&) = delete;
  TProgressEnd& operator=(const TProgressEnd&) = delete;

 private:
  TGraphic& graphic_;
  TPersistent* sender_;
  bool redrawNow_;
  std::string message_;
  int exceptions_;
};

}  // namespace

// ---- construction ----

TGIFImage::TGIFImage()
    : frames_(std::make_unique<TGIFImageList>(this)),
      header_(std::make_unique<TGIFHeader>(this)),
      drawFlags_(GIFDefaultDrawFlags),
      importReduction_(GIFDefaultReduction),
      importReductionBits_(GIFDefaultReductionBits),
      importDither_(GIFDefaultDither),
      encoding_(GIFDefaultEncoding),
      painterPriority_(GIFDefaultPainterPriority),
      speedPercent_(GIFDefaultSpeedPercent) {
  // A new image thus starts with no frames, a 0 × 0 screen, a packed byte matching the empty table
  // and no palette.
  ResetImage();
}

TGIFImage::~TGIFImage() {
  // Painting is stopped before the painters still registered are detached under the lock.
  StopAllPainting();
  {
    std::lock_guard lock(activePaintersLock_);
    // Painters still registered (inline ones that are ending) must not reach the freed image.
    for (auto it = activePainters_.rbegin(); it != activePainters_.rend(); ++it) {
      (*it)->DetachImage();
    }
    activePainters_.clear();
    drawingPainter_ = nullptr;
  }
  // ResetImage uses frames_ and header_, so it must run before they are released.
  ResetImage();
  frames_.reset();
  header_.reset();
  cachedBitmap_.reset();
  cachedPalette_ = nullptr;
}

void TGIFImage::ResetImage() {
  StopAllPainting();
  DropCachedBitmap();
  frames_->ClearItems();
  header_->ColorMap().ClearEntries();
  header_->SetLogicalScreenWidth(0);
  header_->SetLogicalScreenHeight(0);
  // The packed byte is rebuilt so that it agrees with the table just emptied.
  header_->PrepareForWrite();
  SetPalette(nullptr);
}

// ---- frames ----

int TGIFImage::AddFrame(const TPersistent* source) {
  std::unique_ptr<TGIFSubImage> frame;
  // Only graphics and other frames are accepted; any other source throws before a frame is
  // created.
  if (dynamic_cast<const TGraphic*>(source) != nullptr ||
      dynamic_cast<const TGIFSubImage*>(source) != nullptr) {
    frame = std::make_unique<TGIFSubImage>(this);
    frame->Assign(source);
  } else {
    RaiseGIFError("Object type not supported for operation");
  }
  return AddFrame(std::move(frame));
}

int TGIFImage::AddFrame(std::unique_ptr<TGIFSubImage> frame) {
  // A frame built for another image is refused, as is a null one, so every listed frame has this
  // image as its owner.
  if (frame == nullptr || frame->OwnerImage() != this) {
    RaiseGIFError("Object type not supported for operation");
  }
  const int index = frames_->Append(std::move(frame));
  DropCachedBitmap();
  Changed();
  return index;
}

void TGIFImage::GrowScreen(int width, int height) {
  // The descriptor holds 16 bits, so sizes are clamped: 70000 becomes 65535 and -5 becomes 0.
  // Unlike SetWidth, no frame check and no Changed call are made.
  header_->SetLogicalScreenWidth(static_cast<uint16_t>(std::clamp(width, 0, 65535)));
  header_->SetLogicalScreenHeight(static_cast<uint16_t>(std::clamp(height, 0, 65535)));
  DropCachedBitmap();
}

// ---- size ----

void TGIFImage::SetWidth(int value) {
  for (int i = 0; i < frames_->Count(); ++i) {
    const TGIFSubImage* frame = frames_->FrameAt(i);
    // The check uses the unclamped value: a frame at left 10 and 100 wide needs at least 110, so
    // 109 throws and leaves the width unchanged.
    if (value < frame->ImageLeftPosition() + frame->ImageWidth()) {
      RaiseGIFError("Image width too small for contained frames");
    }
  }
  value = std::clamp(value, 0, 65535);
  // Setting the current width again neither drops the cache nor signals a change.
  if (value != Width()) {
    header_->SetLogicalScreenWidth(static_cast<uint16_t>(value));
    DropCachedBitmap();
    Changed();
  }
}

void TGIFImage::SetHeight(int value) {
  for (int i = 0; i < frames_->Count(); ++i) {
    const TGIFSubImage* frame = frames_->FrameAt(i);
    if (value < frame->ImageTopPosition() + frame->ImageHeight()) {
      RaiseGIFError("Image height too small for contained frames");
    }
  }
  value = std::clamp(value, 0, 65535);
  if (value != Height()) {
    header_->SetLogicalScreenHeight(static_cast<uint16_t>(value));
    DropCachedBitmap();
    Changed();
  }
}

// ---- versions ----

int TGIFImage::RequiredVersion() const {
  // Starting at 0 makes an image without frames need version 0, which ScreenForWrite rejects; the
  // loop stops early once a frame needs 2.
  int version = 0;
  for (int i = 0; i < frames_->Count() && version < 2; ++i) {
    version = std::max(version, frames_->FrameAt(i)->RequiredVersion());
  }
  return version;
}

int TGIFImage::ResolutionBits() const {
  int bits = header_->ResolutionBits();
  for (int i = 0; i < frames_->Count(); ++i) {
    bits = std::max(bits, frames_->FrameAt(i)->ResolutionBits());
  }
  return bits;
}

int TGIFImage::IndexBits() const {
  int bits = header_->IndexBits();
  for (int i = 0; i < frames_->Count(); ++i) {
    bits = std::max(bits, frames_->FrameAt(i)->IndexBits());
  }
  return bits;
}

void TGIFImage::ReportWarning(TPersistent* sender, int severity, const std::string& message) {
  // Without a handler the warning is dropped.
  if (WarningHandler) WarningHandler(sender, severity, message);
}

// ---- palette ----

bool TGIFImage::UsesDither() const {
  // Dithering needs dfDitherCube; with dfDitherIfLowColor also set, as in the defaults, it further
  // needs GIFAutoDitherDisplay, which starts false, so a default image is not dithered.
  return (drawFlags_ & dfDitherCube) != 0 &&
         ((drawFlags_ & dfDitherIfLowColor) == 0 || GIFAutoDitherDisplay);
}

HPALETTE TGIFImage::GetPalette() {
  // A nested call during a query raises this error instead of recursing; Reset clears the flag on
  // every exit, thrown or not.
  if (inPaletteQuery_) RaiseGIFError("No global or local color table defined");
  inPaletteQuery_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{inPaletteQuery_};
  // Preference order: the cached bitmap's palette, the cached palette, the colour cube when
  // dithering, the global table, then the first frame's handle, which is not cached.
  if (cachedBitmap_ != nullptr && cachedBitmap_->Palette() != nullptr) {
    return cachedBitmap_->Palette();
  }
  if (cachedPalette_ != nullptr) return cachedPalette_;
  if (UsesDither()) {
    cachedPalette_ = ColorCubePalette();
    return cachedPalette_;
  }
  if (header_->ColorMap().Count() > 0) {
    cachedPalette_ = header_->ColorMap().CreatePaletteHandle();
    return cachedPalette_;
  }
  if (!frames_->Empty()) return frames_->FrameAt(0)->PaletteHandle();
  return nullptr;
}

void TGIFImage::SetPalette(HPALETTE palette) {
  // Only when the cached palette was actually replaced are the bitmap dropped, the palette marked
  // modified and a change signalled.
  if (ReplaceCachedPalette(cachedPalette_, cachedBitmap_.get(), std::move(palette))) {
    DropCachedBitmap();
    SetPaletteModified(true);
    Changed();
  }
}

// ---- screen bitmap ----

TBitmap& TGIFImage::NewScreenBitmap() {
  // The bitmap is built once; its changes are forwarded to the image, and the palette is set
  // before the size.
  if (cachedBitmap_ == nullptr) {
    cachedBitmap_ = std::make_unique<TBitmap>();
    cachedBitmap_->OnChange = [this](TPersistent*) { Changed(); };
    cachedBitmap_->SetPalette(CopyPalette(GetPalette()));
    cachedBitmap_->SetSize(Width(), Height());
  }
  return *cachedBitmap_;
}

TBitmap* TGIFImage::ScreenBitmap() {
  // An empty image has no screen bitmap.
  if (Empty()) return nullptr;
  if (cachedBitmap_ != nullptr) return cachedBitmap_.get();
  // Only frame 0 takes part; later frames never appear in this bitmap.
  TGIFSubImage* frame = frames_->FrameAt(0);
  // The frame's own bitmap serves when it covers the screen exactly; a frame of the screen's size
  // placed elsewhere (partly or wholly off the screen) is drawn in its place like any other.
  if (frame->ImageWidth() == Width() && frame->ImageHeight() == Height() &&
      frame->ImageLeftPosition() == 0 && frame->ImageTopPosition() == 0) {
    TBitmap* frameBitmap = frame->FrameBitmap();
    // A rendering cancelled by a progress handler leaves nothing cached, so the next call
    // renders again.
    if (frameBitmap == nullptr && !frame->IsEmpty()) return nullptr;
    // The cache holds its own TBitmap object, not the frame's cached one.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(frameBitmap);
    cachedBitmap_ = std::move(bitmap);
    cachedBitmap_->OnChange = [this](TPersistent*) { Changed(); };
    return cachedBitmap_.get();
  }
  // The same cancellation check as above runs before the screen bitmap exists, so a cancelled
  // render leaves nothing cached.
  if (frame->FrameBitmap() == nullptr && !frame->IsEmpty()) return nullptr;
  TBitmap& bitmap = NewScreenBitmap();
  // Frame 0 in its place on the screen, scaled with the screen, untiled and opaque.
  frame->DrawScaled(bitmap.Canvas(), bitmap.Canvas().ClipRect(), false, false);
  return &bitmap;
}

// ---- assignment ----

void TGIFImage::Assign(const TPersistent* source) {
  DispatchAssign(*this, source, &TGIFImage::ResetImage, &TGIFImage::AssignImage,
                 &TGIFImage::AssignOther);
}

void TGIFImage::AssignImage(const TGIFImage& source) {
  // The image is reset first, so the copied frames are appended to an empty list.
  ResetImage();
  // The source's handlers are lent for the copy and cleared afterwards, whatever happens.
  OnProgress = source.OnProgress;
  WarningHandler = source.WarningHandler;
  // On every exit, thrown or not, both lent handlers are cleared, so the image keeps neither after
  // the copy.
  struct ClearHandlers {
    TGIFImage& image;
    ~ClearHandlers() {
      image.WarningHandler = nullptr;
      image.OnProgress = nullptr;
    }
  } clearHandlers{*this};
  Progress(this, TProgressStage::psStarting, 0, false, TRect{}, "Copying...");
  // The end reporter is built only after the start was reported, so a failing start sends no end.
  TProgressEnd progressEnd(*this, this, false, "Copying...");
  header_->Assign(source.header_.get());
  painterPriority_ = source.painterPriority_;
  backdropColor_ = source.backdropColor_;
  drawFlags_ = source.drawFlags_;
  importReduction_ = source.importReduction_;
  importDither_ = source.importDither_;
  OnPaintStart = source.OnPaintStart;
  OnFramePaint = source.OnFramePaint;
  OnFramePainted = source.OnFramePainted;
  OnLoopRestart = source.OnLoopRestart;
  OnPaintEnd = source.OnPaintEnd;
  const int count = source.frames_->Count();
  // Progress follows frames copied: 4 frames report 25, 50, 75 and 100.
  for (int i = 0; i < count; ++i) {
    auto frame = std::make_unique<TGIFSubImage>(this);
    frame->Assign(source.frames_->FrameAt(i));
    // Each AddFrame drops the cached bitmap and signals a change.
    AddFrame(std::move(frame));
    Progress(this, TProgressStage::psRunning, MulDiv(i + 1, 100, count), false, TRect{},
             "Copying...");
  }
}

void TGIFImage::AssignOther(const TPersistent* source) {
  ResetImage();
  auto frame = std::make_unique<TGIFSubImage>(this);
  try {
    // A source the frame cannot convert (EConvertError) is handed to the base TGraphic::Assign
    // instead; the frame is discarded and the image stays reset.
    frame->Assign(source);
  } catch (const EConvertError&) {
    frame.reset();
    TGraphic::Assign(source);
    return;
  }
  AddFrame(std::move(frame));
}

// ---- stream ----

void TGIFImage::SaveToStream(TStream& stream) {
  Progress(this, TProgressStage::psStarting, 0, false, TRect{}, "Saving...");
  TProgressEnd progressEnd(*this, this, true, "Saving...");
  // The screen is built, and its version checked, before the writer exists, so an image without
  // frames fails before the writer is created.
  TGIFWriter writer(stream, header_->ScreenForWrite());
  frames_->WriteTo(writer);
  writer.Finish();
}

void TGIFImage::LoadFromStream(TStream& stream) {
  Progress(this, TProgressStage::psStarting, 0, false, TRect{}, "Loading...");
  TProgressEnd progressEnd(*this, this, true, "Loading...");
  // The reset follows the start report, so a listener sees the start before the old frames
  // disappear.
  ResetImage();
  pixelsRead_ = 0;
  // The TLoading guard clears loading_ on every exit, including a failed read.
  loading_ = true;
  struct TLoading {
    TGIFImage& image;
    ~TLoading() { image.loading_ = false; }
  } loading{*this};
  const int64_t start = stream.Position();
  try {
    header_->ReadFrom(stream);
    frames_->ReadFrom(stream);
    TGIFTrailer trailer(this);
    trailer.ReadFrom(stream);
  } catch (...) {
    // A failed read puts the stream back at the position where loading began before the error
    // passes on.
    stream.SetPosition(start);
    throw;
  }
}

}  // namespace zazav
