#include "app/picture_control.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include "app/bitmap_image.h"
#include "gif/gif_image.h"
#include "platform/canvas.h"

namespace zazav {

TImageControl::TImageControl(QWidget* parent)
    : QWidget(parent), surface_(0, 0, TPixelFormat::pf24bit) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { ShowFrame(frame_ + 1); });
}

TImageControl::~TImageControl() {
  Clear();
}

void TImageControl::ShowBitmap(const TBitmap& bitmap) {
  Clear();
  TCanvas& canvas = surface_.Canvas();
  canvas.StretchDraw(canvas.ClipRect(), const_cast<TBitmap&>(bitmap));
  repaint();
}

void TImageControl::Play(std::unique_ptr<TGIFImage> gif) {
  Clear();
  gif_ = std::move(gif);
  if (gif_ && !gif_->Empty()) ShowFrame(0);
}

void TImageControl::Clear() {
  timer_->stop();
  gif_.reset();
}

void TImageControl::ShowFrame(int index) {
  if (!gif_ || gif_->Frames().Count() == 0) return;
  frame_ = index % gif_->Frames().Count();
  TGIFSubImage& frame = *gif_->Frames().FrameAt(frame_);
  if (TBitmap* bitmap = frame.FrameBitmap()) {
    TCanvas& canvas = surface_.Canvas();
    canvas.StretchDraw(canvas.ClipRect(), *bitmap);
  }
  frame.DropCachedBitmap();
  update();
  int delay = 0;
  if (const TGIFGraphicControlExtension* control = frame.ControlExtension()) {
    delay = control->DelayTime() * 10;
  }
  timer_->start(delay > 0 ? delay : 100);
}

void TImageControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (surface_.Empty()) {
    painter.fillRect(rect(), Qt::white);
    return;
  }
  painter.drawImage(rect(), BitmapImage(surface_));
}

void TImageControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (surface_.Width() != width() || surface_.Height() != height()) {
    surface_.SetSize(width(), height());
    surface_.Canvas().BrushColor = clWhite;
    surface_.Canvas().FillRect(surface_.Canvas().ClipRect());
  }
}

}  // namespace zazav
