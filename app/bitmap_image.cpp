/*
 * Turns platform bitmaps and banner frames into QImages for Qt widgets. BitmapImage wraps 8-bit
 * and 24-bit pixel bytes where they lie, giving 8-bit ones the bitmap's colour table. It copies
 * any other format row by row into a new 32-bit image. IndexedImage always copies a frame's index
 * rows into a new 8-bit image whose colour table is the frame's colours.
 */
#include "app/bitmap_image.h"

#include <algorithm>
#include <vector>

#include "banner/indexed_frame.h"
#include "platform/bitmap.h"

namespace zazav {

QImage BitmapImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  const uchar* bits = bitmap.PixelBytes().data();
  const qsizetype stride = bitmap.RowBytes();
  switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf24bit:
      return QImage(bits, w, h, stride, QImage::Format_BGR888);
    case TPixelFormat::pf8bit: {
      QImage image(bits, w, h, stride, QImage::Format_Indexed8);
      QList<QRgb> table;
      for (const TRGBQuad& q : bitmap.ColorTable())
        table.push_back(qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue));
      image.setColorTable(table);
      return image;
    }
    default:
      break;
  }
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    uchar* row = image.scanLine(y);
    bitmap.ReadRowBGRA(y, 0, w, row);
    // ReadRowBGRA fills four bytes per pixel, and Format_RGB32 expects the fourth byte to be 0xFF,
    // so every pixel is set opaque here.
    for (int x = 0; x < w; ++x) row[4 * x + 3] = 0xFF;
  }
  return image;
}

QImage IndexedImage(const TIndexedFrame& frame) {
  // Otherwise Pixels must hold Width indices per row for Height rows, packed with no padding.
  if (frame.Width <= 0 || frame.Height <= 0) return QImage();
  QImage image(frame.Width, frame.Height, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (const TPaletteEntry& c : frame.Colors) table.push_back(qRgb(c.peRed, c.peGreen, c.peBlue));
  image.setColorTable(table);
  const size_t width = static_cast<size_t>(frame.Width);
  for (int y = 0; y < frame.Height; ++y) {
    // The copy goes row by row because a QImage scan line is padded to a multiple of four bytes. A
    // 90-wide frame gets 92-byte scan lines, while its Pixels rows are exactly 90 bytes apart.
    std::copy_n(frame.Pixels.data() + static_cast<size_t>(y) * width, width, image.scanLine(y));
  }
  return image;
}

}  // namespace zazav
