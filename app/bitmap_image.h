// Showing platform bitmaps with Qt.
#pragma once

#include <QImage>

namespace zazav {

class TBitmap;

// A QImage of the bitmap's picture. For 8-bit and 24-bit bitmaps it views the bitmap's
// rows without copying (valid while the bitmap is neither changed nor destroyed); other formats
// are converted into a new image.
QImage BitmapImage(const TBitmap& bitmap);

}  // namespace zazav
