// Keeping windows on the screen: the screen's available area and the frame the window system
// draws around a window's client area.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace zazav {

// The available area (without panels and docks) of the window's screen, or of the primary
// screen.
QRect AvailableArea(const QWidget& window);

// The frame around the window's client area: its own once the window system has drawn it (some
// time after the window is first shown), else that of another visible window of the program (the
// window system draws the same frame for both), else none.
QMargins FrameMargins(const QWidget& window);

// The largest client size whose window, frame included, fits in the available area.
QSize LargestClientSize(const QWidget& window);

// A client rectangle of that size centred on the available area, moved so that the whole window,
// frame included, lies inside it (its top-left corner first when it cannot).
QRect PlaceOnScreen(const QWidget& window, const QSize& client);

}  // namespace zazav
