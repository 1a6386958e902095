/*
 * Draws the program's icon at 16, 32, 48 and 64 pixels into one QIcon, so Qt can pick the size
 * nearest to each use; every size is painted on the same 64-unit grid, scaled down, so the picture
 * keeps its proportions.
 */
#include "app/window_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zazav {

QIcon ZazavIcon() {
  QIcon icon;
  for (const int side : {16, 32, 48, 64}) {
    QPixmap pixmap(side, side);
    // A new QPixmap's contents are undefined, so it is cleared first; the corners outside the
    // rounded frame stay transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 64.0, side / 64.0);  // drawn on the 64 x 64 grid of the SVG
    painter.setPen(QPen(QColor(0x3a, 0x3a, 0x3a), 3));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(4, 10, 56, 44), 6, 6);
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRectF(10, 16, 14, 32), QColor(0xe0, 0x46, 0x3c));
    painter.fillRect(QRectF(25, 16, 14, 32), QColor(0xf2, 0xb2, 0x33));
    painter.fillRect(QRectF(40, 16, 14, 32), QColor(0x3c, 0x8d, 0xe0));
    QPainterPath stand;
    stand.moveTo(22, 56);
    stand.lineTo(32, 50);
    stand.lineTo(42, 56);
    stand.closeSubpath();
    painter.fillPath(stand, QColor(0x3a, 0x3a, 0x3a));
    // Painting must end before the pixmap is handed to the icon.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace zazav
