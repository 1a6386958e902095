#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <new>

#include "app/application.h"
#include "app/banner_strip.h"
#include "app/bitmap_image.h"
#include "app/composer_window.h"
#include "app/dialogs.h"
#include "app/korean_font.h"
#include "app/thumbnail_grid.h"
#include "banner/banner_composer.h"

namespace zazav {

const char* const TForm1::kOpenFilter =
    "All (*.gif;*.gif;*.cur;*.pcx;*.ani;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|"
    "*.gif;*.gif;*.cur;*.pcx;*.ani;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|"
    "GIF Image (*.gif)|*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
    "Bitmaps (*.bmp)|*.bmp";

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->adjustSize();
  label->move(x, y);
  return label;
}

QSpinBox* MakeSpinEdit(QWidget* parent, const char* name, const QRect& geometry, int min, int max,
                       int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setGeometry(geometry);
  spin->setRange(min, max);
  spin->setValue(value);
  return spin;
}

}  // namespace

QRect CentredOnScreen(const QWidget& window, int width, int height) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, width, height);
  return QRect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2,
               width, height);
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("상품 zazav v 1.0"));
  setFont(KoreanFont({QStringLiteral("굴림"), QStringLiteral("Gulim")}, 12));
  setFixedSize(kClientWidth, kClientHeight);
  setGeometry(CentredOnScreen(*this, kClientWidth, kClientHeight));
  setAcceptDrops(true);

  panel1_ = new QFrame(this);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  panel1_->setGeometry(8, 8, 321, 129);
  panel1_->setFrameStyle(QFrame::Box | QFrame::Plain);
  panel1_->setLineWidth(1);
  panel1_->setAutoFillBackground(true);
  QPalette white = panel1_->palette();
  white.setColor(QPalette::Window, Qt::white);
  panel1_->setPalette(white);

  drawGrid1_ = new TThumbnailGrid(panel1_);
  drawGrid1_->setObjectName(QStringLiteral("DrawGrid1"));
  drawGrid1_->setGeometry(8, 8, 297, 113);
  drawGrid1_->OnDrawCell = [this](QPainter& painter, int col, const QRect& rect) {
    PaintThumbnail(painter, col, rect);
  };
  drawGrid1_->OnDblClick = [this] { RunGuarded(this, [this] { DrawGrid1DblClick(); }); };

  button1_ = new QPushButton(QStringLiteral("이미지 추가"), this);
  button1_->setObjectName(QStringLiteral("Button1"));
  button1_->setGeometry(336, 8, 89, 65);
  connect(button1_, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { Button1Click(); }); });

  button2_ = new QPushButton(QStringLiteral("완 료"), this);
  button2_->setObjectName(QStringLiteral("Button2"));
  button2_->setGeometry(336, 80, 89, 57);
  connect(button2_, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { Button2Click(); }); });

  label2_ = new QLabel(
      QStringLiteral("움직이는 배너에 사용될 이미지를 추가하세요. (더블클릭시 취소됩니다)"), this);
  label2_->setObjectName(QStringLiteral("Label2"));
  label2_->setGeometry(8, 144, 417, 12);
  label2_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QPalette red = label2_->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  label2_->setPalette(red);

  groupBox1_ = new QGroupBox(QStringLiteral(" 배너크기 "), this);
  groupBox1_->setObjectName(QStringLiteral("GroupBox1"));
  groupBox1_->setGeometry(8, 168, 305, 65);

  comboBox1_ = new QComboBox(groupBox1_);
  comboBox1_->setObjectName(QStringLiteral("ComboBox1"));
  comboBox1_->setEditable(true);
  comboBox1_->setInsertPolicy(QComboBox::NoInsert);
  comboBox1_->addItems(
      {QStringLiteral("130 x 130"), QStringLiteral("90 x 90"), QStringLiteral("직접입력")});
  comboBox1_->setCurrentIndex(0);
  comboBox1_->setGeometry(16, 29, 81, 20);
  connect(comboBox1_, &QComboBox::activated, this,
          [this](int index) { RunGuarded(this, [&] { ComboBox1Change(index); }); });
  // Typing into the box: the item with exactly that text, or none.
  connect(comboBox1_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    RunGuarded(this, [&] { ComboBox1Change(comboBox1_->findText(text, Qt::MatchExactly)); });
  });

  label3_ = MakeLabel(groupBox1_, "Label3", QStringLiteral("가로 :"), 104, 32);
  spinEdit2_ = MakeSpinEdit(groupBox1_, "SpinEdit2", QRect(144, 28, 49, 21), kMinBannerSide,
                            kMaxBannerSide, 130);
  spinEdit2_->setEnabled(false);
  label4_ = MakeLabel(groupBox1_, "Label4", QStringLiteral("세로 : "), 205, 32);
  spinEdit3_ = MakeSpinEdit(groupBox1_, "SpinEdit3", QRect(240, 28, 49, 21), kMinBannerSide,
                            kMaxBannerSide, 130);
  spinEdit3_->setEnabled(false);

  groupBox2_ = new QGroupBox(QStringLiteral(" 전환속도 "), this);
  groupBox2_->setObjectName(QStringLiteral("GroupBox2"));
  groupBox2_->setGeometry(320, 168, 105, 65);
  spinEdit1_ = MakeSpinEdit(groupBox2_, "SpinEdit1", QRect(16, 28, 41, 21), kMinBannerDelay,
                            kMaxBannerDelay, kDefaultBannerDelay);
  label1_ = MakeLabel(groupBox2_, "Label1", QStringLiteral("/10초"), 64, 32);

  // The banner strip; its page loads while the window is already in use.
  wbBanner_ = new TBannerStrip(this);
  wbBanner_->setObjectName(QStringLiteral("WB_BANNER"));
  wbBanner_->setGeometry(8, 240, 417, 33);
  wbBanner_->Start();
}

TForm1::~TForm1() = default;

int TForm1::BannerWidth() const {
  return spinEdit2_->value();
}

int TForm1::BannerHeight() const {
  return spinEdit3_->value();
}

int TForm1::BannerDelay() const {
  return spinEdit1_->value();
}

bool TForm1::LoadImageFile(const QString& fileName) {
  const std::string name = fileName.toStdString();
  std::shared_ptr<const TImageSlot> slot;
  try {
    slot = TImageSlot::Load(name);
  } catch (const std::bad_alloc&) {
    throw EPictureFileError(name, "out of memory");
  } catch (const std::exception& e) {
    throw EPictureFileError(name, e.what());
  }
  if (slot == nullptr) return false;
  slots_.push_back(std::move(slot));
  FollowCount();
  return true;
}

void TForm1::FollowCount() {
  drawGrid1_->SetColCount(ImageCount());
  drawGrid1_->viewport()->update();
}

void TForm1::AddFiles(const QStringList& fileNames) {
  if (loading_) return;
  loading_ = true;
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{loading_};
  for (const QString& name : fileNames) {
    if (ImageCount() >= kMaxBannerImages) continue;
    if (LoadImageFile(name)) {
      drawGrid1_->SetCol(ImageCount() - 1);
      // Lets the grid show each picture while the next one loads.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
  }
}

void TForm1::Button1Click() {
  if (ImageCount() >= kMaxBannerImages) {
    Dialogs().ShowMessage(this, QStringLiteral("이미지는 최대 ") +
                                    QString::number(kMaxBannerImages) +
                                    QStringLiteral("개까지 등록가능합니다"));
    return;
  }
  if (loading_) return;
  const QString fileName =
      Dialogs().OpenFileName(this, QtFileFilter(QString::fromLatin1(kOpenFilter)));
  if (fileName.isEmpty()) return;
  LoadImageFile(fileName);
  drawGrid1_->viewport()->update();
  drawGrid1_->SetCol(ImageCount() - 1);
}

void TForm1::Button2Click() {
  if (ImageCount() == 0) {
    Dialogs().ShowMessage(this, QStringLiteral("이미지가 없습니다"));
    return;
  }
  if (form2_ == nullptr) return;
  spinEdit1_->interpretText();
  spinEdit2_->interpretText();
  spinEdit3_->interpretText();
  TBannerSettings settings;
  settings.Width = BannerWidth();
  settings.Height = BannerHeight();
  settings.DelayTenths = BannerDelay();
  form2_->ShowAndCompose(slots_, settings);
}

void TForm1::RemoveImage(int index) {
  if (index < 0 || index >= ImageCount()) return;
  slots_.erase(slots_.begin() + index);
  FollowCount();
}

void TForm1::DrawGrid1DblClick() {
  if (ImageCount() == 0) return;
  RemoveImage(drawGrid1_->Col());
}

void TForm1::ComboBox1Change(int itemIndex) {
  if (itemIndex == 0) {
    spinEdit2_->setValue(130);
    spinEdit3_->setValue(130);
  } else if (itemIndex == 1) {
    spinEdit2_->setValue(90);
    spinEdit3_->setValue(90);
  }
  const bool custom = itemIndex == 2;
  spinEdit2_->setEnabled(custom);
  spinEdit3_->setEnabled(custom);
}

void TForm1::PaintThumbnail(QPainter& painter, int col, const QRect& rect) {
  if (col < 0 || col >= ImageCount()) return;
  painter.drawImage(rect.topLeft(), BitmapImage(slots_[static_cast<size_t>(col)]->Thumbnail()));
}

namespace {

QStringList LocalFiles(const QMimeData* mime) {
  QStringList files;
  if (mime == nullptr || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  return files;
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  // The drop is finished first, so the file manager is not kept waiting while pictures load.
  QTimer::singleShot(0, this, [this, files] { RunGuarded(this, [&] { AddFiles(files); }); });
}

void TForm1::closeEvent(QCloseEvent* event) {
  slots_.clear();
  FollowCount();
  QWidget::closeEvent(event);
}

}  // namespace zazav
