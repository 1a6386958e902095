// The composer window's preview (ImageAnimate): a widget whose picture is a platform bitmap of
// its own size, its surface. A plain bitmap is stretched onto the surface; an animated GIF plays
// onto it.
#pragma once

#include <QWidget>
#include <memory>

#include "platform/bitmap.h"

class QTimer;

namespace zazav {

class TGIFImage;

class TImageControl : public QWidget {
  Q_OBJECT

 public:
  explicit TImageControl(QWidget* parent = nullptr);
  ~TImageControl() override;

  // The surface the picture is drawn on, kept at the widget's size.
  TBitmap& Surface() { return surface_; }
  // Shows bitmap stretched over the whole control and repaints at once. Stops an animation.
  void ShowBitmap(const TBitmap& bitmap);
  // Takes the GIF image and plays it, looping as its loop block says.
  void Play(std::unique_ptr<TGIFImage> gif);
  // The GIF being played; nullptr when the picture is a plain bitmap or none.
  TGIFImage* Animation() const { return gif_.get(); }
  // Stops an animation and releases its image; the surface keeps what was shown last.
  void Clear();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowFrame(int index);

  TBitmap surface_;
  std::unique_ptr<TGIFImage> gif_;
  QTimer* timer_ = nullptr;
  int frame_ = 0;
};

}  // namespace zazav
