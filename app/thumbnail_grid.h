// The main window's one-row grid of 90 x 90 cells with 2-pixel grid lines, a horizontal scroll
// bar only, and a current column, drawn selected while it holds a picture.
#pragma once

#include <QAbstractScrollArea>
#include <functional>

class QPainter;

namespace zazav {

class TThumbnailGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kColWidth = 90;
  static constexpr int kRowHeight = 90;
  static constexpr int kLineWidth = 2;

  explicit TThumbnailGrid(QWidget* parent = nullptr);

  // Number of columns, at least 1. The current column stays below it.
  int ColCount() const { return colCount_; }
  void SetColCount(int count);
  // The current column; setting it scrolls it into view.
  int Col() const { return col_; }
  void SetCol(int col);
  // The cell rectangle of a column in viewport coordinates (for the current scroll position).
  QRect CellRect(int col) const;
  // The column under a viewport point; -1 when there is none.
  int ColumnAt(const QPoint& point) const;
  // How many columns, from the first, hold a picture: the current one is drawn selected only
  // when it is one of them.
  void SetFilledCount(int count);

  // Paints one cell: the column and its rectangle, after the cell was cleared to white.
  std::function<void(QPainter& painter, int col, const QRect& rect)> OnDrawCell;
  // A double-click on a column that holds a picture, after the column was made current (a
  // double-click beside the cells does nothing).
  std::function<void()> OnDblClick;
  // The Delete key.
  std::function<void()> OnDeleteKey;
  // The context menu asked for a column (-1: off the columns) by a right click or the Menu key,
  // to be shown at globalPos.
  std::function<void(int col, const QPoint& globalPos)> OnContextMenu;
  // A column dragged to another place: from moves to to, the others close up.
  std::function<void(int from, int to)> OnMove;

  // While a column is dragged: the place it would go to; -1 otherwise.
  int DropColumn() const { return dragging_ ? dropCol_ : -1; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateScrollRange();
  void ScrollIntoView(int col);

  int colCount_ = 1;
  int col_ = 0;
  int filled_ = 0;
  // Dragging a column: where the press was, which column, and the place it would be dropped.
  QPoint pressPos_;
  int pressCol_ = -1;
  bool dragging_ = false;
  int dropCol_ = -1;
};

}  // namespace zazav
