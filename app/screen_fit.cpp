/*
 * Computes where a window may go on its screen. AvailableArea picks the screen, FrameMargins finds
 * the frame the window system draws, and LargestClientSize and PlaceOnScreen combine the two so
 * that a client size or position leaves the whole framed window inside the available area.
 */
#include "app/screen_fit.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace zazav {

namespace {

// Each side is the gap between the frame rectangle and the client rectangle; for example, a frame
// of x 0 to 809 around a client of x 5 to 804 gives 5 on the left and 5 on the right.
QMargins MarginsOf(const QWidget& w) {
  const QRect frame = w.frameGeometry();
  const QRect client = w.geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                  frame.right() - client.right(), frame.bottom() - client.bottom());
}

}  // namespace

QRect AvailableArea(const QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  // With no screen at all, a fixed 1024x768 area stands in.
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QMargins FrameMargins(const QWidget& window) {
  // A window just shown has no frame yet: the window manager reports it a little later, so
  // until then the frame it will get is that of the others.
  if (window.isVisible()) {
    const QMargins own = MarginsOf(window);
    // A null result means the frame is not known yet, so the search goes on to the other windows.
    if (!own.isNull()) return own;
  }
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other != &window && other->isVisible() && other->isWindow()) {
      const QMargins m = MarginsOf(*other);
      if (!m.isNull()) return m;
    }
  }
  return {};
}

QSize LargestClientSize(const QWidget& window) {
  const QRect area = AvailableArea(window);
  const QMargins m = FrameMargins(window);
  // Each side is kept at least 1, so an area smaller than the frame still gives a usable size.
  return QSize(std::max(1, area.width() - m.left() - m.right()),
               std::max(1, area.height() - m.top() - m.bottom()));
}

QRect PlaceOnScreen(const QWidget& window, const QSize& client) {
  const QRect area = AvailableArea(window);
  const QMargins m = FrameMargins(window);
  const int outerW = client.width() + m.left() + m.right();
  const int outerH = client.height() + m.top() + m.bottom();
  int x = area.x() + (area.width() - outerW) / 2;
  int y = area.y() + (area.height() - outerH) / 2;
  // The upper bound is applied first and the lower bound last, so when the window is wider than
  // the area the left edge wins: an area 1920 wide and a window 2000 wide give x = -40, then
  // min(-40, -80) = -80, then max(0, -80) = 0.
  x = std::max(area.x(), std::min(x, area.x() + area.width() - outerW));
  y = std::max(area.y(), std::min(y, area.y() + area.height() - outerH));
  // The result is the client rectangle, so the frame's left and top margins are added back to the
  // outer corner.
  return QRect(x + m.left(), y + m.top(), client.width(), client.height());
}

}  // namespace zazav
