/*
 * Keeps a bitmap surface the size of the widget and paints it in paintEvent. ShowBitmap stretches
 * a bitmap onto the surface, and ShowImage first rebuilds a QImage as a bitmap of matching depth.
 * Play gives the surface to a GIF image, whose frame callback counts frames and schedules
 * repaints. A resize drops any animation and refills the surface with white at the new size.
 */
#include "app/picture_control.h"

#include <QPainter>
#include <QResizeEvent>
#include <cstring>
#include <vector>

#include "app/bitmap_image.h"
#include "gif/gif_image.h"
#include "platform/canvas.h"

namespace zazav {

TImageControl::TImageControl(QWidget* parent)
    : QWidget(parent), surface_(0, 0, TPixelFormat::pf24bit) {
  // paintEvent covers the whole rectangle every time, so nothing behind the widget needs drawing.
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

void TImageControl::ShowImage(const QImage& image) {
  if (image.isNull()) return;
  // Back into a bitmap of its own kind, so that it is drawn exactly as the bitmap it came from.
  const bool indexed = image.format() == QImage::Format_Indexed8;
  // Non-indexed images become three bytes per pixel, blue first, matching the blue-green-red order
  // used for the colour table.
  const QImage rows = indexed ? image : image.convertToFormat(QImage::Format_BGR888);
  TBitmap bitmap(rows.width(), rows.height(),
                 indexed ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
  if (indexed) {
    std::vector<TRGBQuad> table;
    for (const QRgb c : rows.colorTable()) {
      table.push_back({static_cast<uint8_t>(qBlue(c)), static_cast<uint8_t>(qGreen(c)),
                       static_cast<uint8_t>(qRed(c)), 0});
    }
    bitmap.SetColorTable(table);
  }
  // Only the pixel bytes of each row are copied, not any row padding: a 10-pixel-wide 24-bit row
  // copies 30 bytes.
  const size_t rowBytes = static_cast<size_t>(rows.width()) * (indexed ? 1 : 3);
  for (int y = 0; y < rows.height(); ++y) {
    std::memcpy(bitmap.ScanLine(y), rows.constScanLine(y), rowBytes);
  }
  ShowBitmap(bitmap);
}

void TImageControl::Play(std::unique_ptr<TGIFImage> gif) {
  Clear();
  gif_ = std::move(gif);
  framesPainted_ = 0;
  // A null or empty image leaves nothing playing and the count at 0; the surface keeps what it
  // showed.
  if (!gif_ || gif_->Empty()) return;
  // Called for each painted frame; update() queues a repaint and does not paint at once.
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
    // The new surface is filled white, the same colour paintEvent uses for an empty surface.
    surface_.Canvas().BrushColor = clWhite;
    surface_.Canvas().FillRect(surface_.Canvas().ClipRect());
  }
}

}  // namespace zazav
