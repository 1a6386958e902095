// The composer window's preview: a widget whose picture is a platform bitmap of
// its own size, its surface. A plain bitmap is stretched onto the surface; an animated GIF plays
// onto it.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "platform/bitmap.h"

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
  // The same for a picture made elsewhere (a composed frame).
  void ShowImage(const QImage& image);
  // Takes the GIF image and plays it, looping as its loop block says: the image's painter runs
  // on a thread of its own and paints each frame onto the surface (on this thread, through
  // TThread::Synchronize), and the widget repaints after each.
  void Play(std::unique_ptr<TGIFImage> gif);
  // Frames the painter has painted so far in the current animation.
  int FramesPainted() const { return framesPainted_; }
  // The GIF being played; nullptr when the picture is a plain bitmap or none.
  TGIFImage* Animation() const { return gif_.get(); }
  // Stops an animation and releases its image; the surface keeps what was shown last.
  void Clear();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TBitmap surface_;
  std::unique_ptr<TGIFImage> gif_;
  int framesPainted_ = 0;
};

}  // namespace zazav
