#include "app/picture_control.h"

#include <QPainter>
#include <QResizeEvent>

#include "app/bitmap_image.h"
#include "gif/gif_image.h"
#include "platform/canvas.h"

namespace zazav {

TImageControl::TImageControl(QWidget* parent)
    : QWidget(parent), surface_(0, 0, TPixelFormat::pf24bit) {
  setAttribute(Qt::WA_OpaquePaintEvent);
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
  framesPainted_ = 0;
  if (!gif_ || gif_->Empty()) return;
  gif_->OnFramePainted = [this](TPersistent*) {
    ++framesPainted_;
    update();
  };
  TCanvas& canvas = surface_.Canvas();
  gif_->Draw(canvas, canvas.ClipRect());
  update();
}

void TImageControl::Clear() {
  // Destroying the image stops its painter (and waits for its thread without blocking).
  gif_.reset();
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
    // The animation was made for the old surface.
    Clear();
    surface_.Canvas().ReleaseHandle();
    surface_.SetSize(width(), height());
    surface_.Canvas().BrushColor = clWhite;
    surface_.Canvas().FillRect(surface_.Canvas().ClipRect());
  }
}

}  // namespace zazav
