// Showing platform bitmaps with Qt.
#pragma once

#include <QImage>

namespace zazav {

class TBitmap;
struct TIndexedFrame;

// A QImage of the bitmap's picture. For 8-bit and 24-bit bitmaps it views the bitmap's
// rows without copying (valid while the bitmap is neither changed nor destroyed); other formats
// are converted into a new image.
QImage BitmapImage(const TBitmap& bitmap);

// A new 8-bit image of a banner frame's indices, its colours as the colour table.
QImage IndexedImage(const TIndexedFrame& frame);

}  // namespace zazav
