#include "app/bitmap_image.h"

#include <vector>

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
    for (int x = 0; x < w; ++x) row[4 * x + 3] = 0xFF;
  }
  return image;
}

}  // namespace zazav
