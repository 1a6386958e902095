/*
 * Draws a single row of fixed-size thumbnail cells that scrolls only horizontally. Painting, hit
 * testing and selection are done by the grid itself, and the owner fills in cells and reacts
 * through the OnDrawCell, OnMove, OnContextMenu, OnDblClick and OnDeleteKey callbacks. colCount_
 * sets the number of columns, filled_ says how many of them hold a picture, and col_ is the
 * selected column. A left press followed by a move past the drag distance becomes a drag, which
 * reports the source and drop columns on release.
 */
#include "app/thumbnail_grid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <algorithm>

namespace zazav {

namespace {

// Each column takes its cell width plus the grid line on its right, so column n begins at n *
// kStride in content coordinates.
constexpr int kStride = TThumbnailGrid::kColWidth + TThumbnailGrid::kLineWidth;
constexpr int kSelectionWidth = 3;
const QColor kLineColor(192, 192, 192);

}  // namespace

TThumbnailGrid::TThumbnailGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Window, Qt::white);
  viewport()->setPalette(pal);
  viewport()->setAutoFillBackground(true);
  horizontalScrollBar()->setSingleStep(kStride);
  UpdateScrollRange();
}

void TThumbnailGrid::SetColCount(int count) {
  // There is always at least one column, and the selection is pulled back inside the new count.
  colCount_ = std::max(1, count);
  if (col_ >= colCount_) col_ = colCount_ - 1;
  UpdateScrollRange();
  viewport()->update();
}

void TThumbnailGrid::SetCol(int col) {
  col_ = std::clamp(col, 0, colCount_ - 1);
  ScrollIntoView(col_);
  viewport()->update();
}

QRect TThumbnailGrid::CellRect(int col) const {
  // Cell positions are computed from the scroll value at each call, so the viewport is repainted
  // on scroll instead of having its pixels moved.
  return QRect(col * kStride - horizontalScrollBar()->value(), 0, kColWidth, kRowHeight);
}

int TThumbnailGrid::ColumnAt(const QPoint& point) const {
  const int x = point.x() + horizontalScrollBar()->value();
  // The grid line below the row still counts as part of the column above it; points above the row,
  // below that line or left of the content give -1.
  if (x < 0 || point.y() < 0 || point.y() >= kRowHeight + kLineWidth) return -1;
  const int col = x / kStride;
  // Points in the empty space to the right of the last column give -1.
  return col < colCount_ ? col : -1;
}

void TThumbnailGrid::UpdateScrollRange() {
  QScrollBar* bar = horizontalScrollBar();
  const int content = colCount_ * kStride;
  bar->setPageStep(viewport()->width());
  // When all the columns fit in the viewport, the range is 0 to 0 and nothing scrolls.
  bar->setRange(0, std::max(0, content - viewport()->width()));
}

void TThumbnailGrid::ScrollIntoView(int col) {
  QScrollBar* bar = horizontalScrollBar();
  const int left = col * kStride;
  const int right = left + kStride;
  // The view scrolls as little as possible: a column off to the left is aligned to the left edge,
  // and one off to the right is aligned to the right edge.
  if (left < bar->value()) {
    bar->setValue(left);
  } else if (right > bar->value() + viewport()->width()) {
    bar->setValue(right - viewport()->width());
  }
}

void TThumbnailGrid::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const int offset = horizontalScrollBar()->value();
  const int first = offset / kStride;
  // Only the visible columns are painted, from the one under the left edge to the one under the
  // right edge, capped at the last column.
  const int last = std::min(colCount_ - 1, (offset + viewport()->width()) / kStride);
  for (int col = first; col <= last; ++col) {
    const QRect cell = CellRect(col);
    painter.fillRect(cell, Qt::white);
    if (OnDrawCell) {
      // The callback is clipped to its cell, and save/restore keeps any painter state it sets from
      // affecting later cells.
      painter.save();
      painter.setClipRect(cell);
      OnDrawCell(painter, col, cell);
      painter.restore();
    }
    // The lines right of and below the cell.
    painter.fillRect(cell.right() + 1, 0, kLineWidth, kRowHeight + kLineWidth, kLineColor);
    painter.fillRect(cell.left(), kRowHeight, kColWidth, kLineWidth, kLineColor);
  }
  if (dragging_ && dropCol_ >= 0) {
    // Where the dragged picture would go: a bar over the grid line before that column.
    const QRect target = CellRect(dropCol_);
    // Dragging to the right puts the bar after the target cell and dragging to the left puts it
    // before, which shows which side of the target the picture will land on.
    const int x = dropCol_ > pressCol_ ? target.right() + 1 : target.left() - kLineWidth;
    painter.fillRect(x - 1, 0, kLineWidth + 2, kRowHeight + kLineWidth, palette().highlight());
  }
  // The selection frame is drawn only over a filled cell; an empty selected cell gets just the
  // focus rectangle, and only while the grid has focus.
  if (col_ < filled_ && col_ >= first && col_ <= last) {
    // The selection: a frame in the highlight colour over the cell's edge, dimmed when the grid
    // has no focus, and the focus rectangle inside it when it has.
    const QRect cell = CellRect(col_);
    QColor highlight = palette().color(QPalette::Active, QPalette::Highlight);
    if (!hasFocus()) highlight.setAlpha(150);
    painter.setPen(QPen(highlight, kSelectionWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    const int inset = kSelectionWidth / 2;
    painter.drawRect(cell.adjusted(inset, inset, -inset, -inset));
    if (hasFocus()) {
      QStyleOptionFocusRect option;
      option.initFrom(this);
      option.rect = cell.adjusted(kSelectionWidth + 1, kSelectionWidth + 1, -kSelectionWidth - 1,
                                  -kSelectionWidth - 1);
      option.backgroundColor = Qt::white;
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
  } else if (hasFocus() && col_ >= first && col_ <= last) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = CellRect(col_);
    option.backgroundColor = Qt::white;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

void TThumbnailGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The page step and scroll range depend on the viewport's width, so they are recomputed on every
  // resize.
  UpdateScrollRange();
}

void TThumbnailGrid::mousePressEvent(QMouseEvent* event) {
  const int col = ColumnAt(event->position().toPoint());
  if (col >= 0) SetCol(col);
  // Only a left press on a column can start a drag, and pressCol_ of -1 blocks mouseMoveEvent.
  pressCol_ = event->button() == Qt::LeftButton ? col : -1;
  pressPos_ = event->position().toPoint();
  dragging_ = false;
  QAbstractScrollArea::mousePressEvent(event);
}

void TThumbnailGrid::mouseMoveEvent(QMouseEvent* event) {
  // With fewer than two columns there is nowhere to move a picture.
  if (pressCol_ < 0 || !(event->buttons() & Qt::LeftButton) || colCount_ < 2) return;
  const QPoint pos = event->position().toPoint();
  // Until the pointer has travelled the platform's drag distance, the press remains a plain click.
  if (!dragging_ && (pos - pressPos_).manhattanLength() < QApplication::startDragDistance()) {
    return;
  }
  dragging_ = true;
  // The column under the pointer, the first or last when it is beyond them.
  const int x = pos.x() + horizontalScrollBar()->value();
  dropCol_ = std::clamp(x / kStride, 0, colCount_ - 1);
  if (x < 0) dropCol_ = 0;
  // Scrolling to the drop column while dragging lets a drag at the edge reach columns that are off
  // screen.
  ScrollIntoView(dropCol_);
  viewport()->update();
}

void TThumbnailGrid::mouseReleaseEvent(QMouseEvent* event) {
  const bool dropped = dragging_ && event->button() == Qt::LeftButton;
  const int from = pressCol_;
  const int to = dropCol_;
  // The drag state is cleared before OnMove is called, so the callback sees a grid that is no
  // longer dragging.
  dragging_ = false;
  pressCol_ = -1;
  dropCol_ = -1;
  viewport()->update();
  if (dropped && from != to && OnMove) OnMove(from, to);
  QAbstractScrollArea::mouseReleaseEvent(event);
}

void TThumbnailGrid::contextMenuEvent(QContextMenuEvent* event) {
  int col = col_;
  // A menu opened from the keyboard uses the selected column and appears at its centre.
  QPoint at = viewport()->mapToGlobal(CellRect(col_).center());
  if (event->reason() == QContextMenuEvent::Mouse) {
    // A mouse-opened menu uses the column under the pointer, which may be -1 in the empty space
    // beside the cells, and the selection moves only when it is a real column.
    col = ColumnAt(viewport()->mapFromGlobal(event->globalPos()));
    if (col >= 0) SetCol(col);
    at = event->globalPos();
  }
  event->accept();
  if (OnContextMenu) OnContextMenu(col, at);
}

void TThumbnailGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  const QPoint point = event->position().toPoint();
  const int col = ColumnAt(point);
  // Only a thumbnail itself, not its grid lines or the white space beside the cells.
  if (col < 0 || col >= filled_ || !CellRect(col).contains(point)) return;
  SetCol(col);
  if (OnDblClick) OnDblClick();
}

void TThumbnailGrid::SetFilledCount(int count) {
  filled_ = std::max(0, count);
  viewport()->update();
}

void TThumbnailGrid::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      // SetCol clamps its argument, so pressing Left on the first column or Right on the last
      // changes nothing.
      SetCol(col_ - 1);
      break;
    case Qt::Key_Right:
      SetCol(col_ + 1);
      break;
    case Qt::Key_Home:
      SetCol(0);
      break;
    case Qt::Key_End:
      SetCol(colCount_ - 1);
      break;
    case Qt::Key_Delete:
      if (OnDeleteKey) OnDeleteKey();
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void TThumbnailGrid::scrollContentsBy(int, int) {
  // Painting already reads the scroll value, so repainting is all that is needed; the dx and dy
  // offsets are not used.
  viewport()->update();
}

}  // namespace zazav
