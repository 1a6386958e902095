// The main window (Form1): collects up to 40 pictures as thumbnails and holds the banner
// settings; its finish button hands over to the composer window.
#pragma once

#include <QStringList>
#include <QWidget>
#include <string>

#include "app/image_slots.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace zazav {

class TBannerStrip;
class TForm2;
class TThumbnailGrid;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 439;
  static constexpr int kClientHeight = 282;

  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The composer window the finish button shows (not owned).
  void SetComposer(TForm2* form2) { form2_ = form2; }

  // The collected pictures (ImageSlots, in order) and their number (ImageCount).
  const TImageSlotList& ImageSlots() const { return slots_; }
  int ImageCount() const { return static_cast<int>(slots_.size()); }
  // Banner width and height (SpinEdit2, SpinEdit3) and frame delay in tenths (SpinEdit1).
  int BannerWidth() const;
  int BannerHeight() const;
  int BannerDelay() const;

  // Loads one picture file into the next slot by its extension. Returns false, changing
  // nothing, for a file of another kind. A file that cannot be read takes no slot: the load
  // fails with EPictureFileError naming the file and the reason.
  bool LoadImageFile(const QString& fileName);
  // Files dropped on the window (or named on the command line), in order: each is loaded while
  // fewer than 40 are collected, the rest are skipped silently. A failure stops at that file.
  void AddFiles(const QStringList& fileNames);

  // Event handlers.
  void Button1Click();                  // "이미지 추가": the open dialog, one file
  void Button2Click();                  // "완 료": shows the composer window and composes
  void DrawGrid1DblClick();             // removes the current column's picture
  void ComboBox1Change(int itemIndex);  // banner size choice

  TThumbnailGrid* DrawGrid() const { return drawGrid1_; }
  TBannerStrip* BannerStrip() const { return wbBanner_; }

  // The open dialog's filter, as bar-separated description|pattern pairs.
  static const char* const kOpenFilter;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void RemoveImage(int index);
  void PaintThumbnail(QPainter& painter, int col, const QRect& rect);
  void FollowCount();

  TImageSlotList slots_;
  TForm2* form2_ = nullptr;
  bool loading_ = false;

  QFrame* panel1_ = nullptr;
  TThumbnailGrid* drawGrid1_ = nullptr;
  QPushButton* button1_ = nullptr;
  QPushButton* button2_ = nullptr;
  QLabel* label2_ = nullptr;
  QGroupBox* groupBox1_ = nullptr;
  QComboBox* comboBox1_ = nullptr;
  QLabel* label3_ = nullptr;
  QSpinBox* spinEdit2_ = nullptr;
  QLabel* label4_ = nullptr;
  QSpinBox* spinEdit3_ = nullptr;
  QGroupBox* groupBox2_ = nullptr;
  QSpinBox* spinEdit1_ = nullptr;
  QLabel* label1_ = nullptr;
  TBannerStrip* wbBanner_ = nullptr;
};

// A window's client rectangle centred on the screen's available area.
QRect CentredOnScreen(const QWidget& window, int width, int height);

}  // namespace zazav
