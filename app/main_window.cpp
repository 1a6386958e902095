#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <optional>

#include "app/application.h"
#include "app/banner_strip.h"
#include "app/bitmap_image.h"
#include "app/checked_spin_box.h"
#include "app/composer_window.h"
#include "app/dialogs.h"
#include "app/korean_font.h"
#include "app/last_folder.h"
#include "app/load_report.h"
#include "app/settings_window.h"
#include "app/thumbnail_grid.h"
#include "banner/banner_composer.h"
#include "banner/picture_file.h"
#include "banner/picture_source.h"

namespace zazav {

// Exactly the kinds that load (PictureFileKind).
const char* const TForm1::kOpenFilter = QT_TRANSLATE_NOOP(
    "zazav",
    "모든 그림 (*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.webp;*.heic;*.heif;*.avif)|"
    "*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.webp;*.heic;*.heif;*.avif|"
    "비트맵 (*.bmp)|*.bmp|JPEG 그림 (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF 그림 (*.gif)|*.gif|"
    "PNG 그림 (*.png)|*.png|WebP 그림 (*.webp)|*.webp|"
    "HEIF 그림 (*.heic;*.heif;*.avif)|*.heic;*.heif;*.avif");

namespace {

QString Caption() {
  return QCoreApplication::translate("zazav", "상품 zazav v 1.0");
}

QString PastLimitReason() {
  return QCoreApplication::translate("zazav", "이미지는 최대 40개까지 등록가능합니다");
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->adjustSize();
  label->move(x, y);
  return label;
}

TCheckedSpinBox* MakeSpinEdit(QWidget* parent, const char* name, const QRect& geometry, int min,
                              int max, int value) {
  auto* spin = new TCheckedSpinBox(parent);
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
  setWindowTitle(Caption());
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
  drawGrid1_->OnContextMenu = [this](int col, const QPoint& globalPos) {
    RunGuarded(this, [&] { ShowThumbnailMenu(col, globalPos); });
  };
  drawGrid1_->OnMove = [this](int from, int to) {
    RunGuarded(this, [&] { MovePicture(from, to); });
  };
  drawGrid1_->OnDeleteKey = [this] { RunGuarded(this, [this] { RemoveSelected(); }); };
  auto* undo = new QShortcut(QKeySequence::Undo, this);
  connect(undo, &QShortcut::activated, this,
          [this] { RunGuarded(this, [this] { RestoreRemoved(); }); });
  source_ = [](const std::string& fileName) { return TImageSlot::Load(fileName); };

  button1_ = new QPushButton(tr("이미지 추가"), this);
  button1_->setObjectName(QStringLiteral("Button1"));
  button1_->setGeometry(336, 8, 89, 65);
  connect(button1_, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { Button1Click(); }); });

  button2_ = new QPushButton(tr("완 료"), this);
  button2_->setObjectName(QStringLiteral("Button2"));
  button2_->setGeometry(336, 80, 89, 57);
  connect(button2_, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { Button2Click(); }); });

  label2_ =
      new QLabel(tr("움직이는 배너에 사용될 이미지를 추가하세요. (더블클릭시 취소됩니다)"), this);
  label2_->setObjectName(QStringLiteral("Label2"));
  label2_->setGeometry(8, 144, 417, 12);
  label2_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QPalette red = label2_->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  label2_->setPalette(red);

  groupBox1_ = new QGroupBox(tr(" 배너크기 "), this);
  groupBox1_->setObjectName(QStringLiteral("GroupBox1"));
  groupBox1_->setGeometry(8, 168, 305, 65);

  comboBox1_ = new QComboBox(groupBox1_);
  comboBox1_->setObjectName(QStringLiteral("ComboBox1"));
  comboBox1_->setEditable(true);
  comboBox1_->setInsertPolicy(QComboBox::NoInsert);
  comboBox1_->addItems({QStringLiteral("130 x 130"), QStringLiteral("90 x 90"), tr("직접입력")});
  comboBox1_->setCurrentIndex(0);
  comboBox1_->setGeometry(16, 29, 81, 20);
  connect(comboBox1_, &QComboBox::activated, this,
          [this](int index) { RunGuarded(this, [&] { ComboBox1Change(index); }); });
  // Typing into the box: the item with exactly that text, or none.
  connect(comboBox1_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    RunGuarded(this, [&] {
      ComboBox1Change(comboBox1_->findText(text, Qt::MatchExactly));
      ComboBox1Typed(text);
    });
  });

  label3_ = MakeLabel(groupBox1_, "Label3", tr("가로 :"), 104, 32);
  spinEdit2_ = MakeSpinEdit(groupBox1_, "SpinEdit2", QRect(144, 28, 49, 21), kMinBannerSide,
                            kMaxBannerSide, 130);
  spinEdit2_->setEnabled(false);
  label4_ = MakeLabel(groupBox1_, "Label4", tr("세로 : "), 205, 32);
  spinEdit3_ = MakeSpinEdit(groupBox1_, "SpinEdit3", QRect(240, 28, 49, 21), kMinBannerSide,
                            kMaxBannerSide, 130);
  spinEdit3_->setEnabled(false);

  groupBox2_ = new QGroupBox(tr(" 전환속도 "), this);
  groupBox2_->setObjectName(QStringLiteral("GroupBox2"));
  groupBox2_->setGeometry(320, 168, 105, 65);
  spinEdit1_ = MakeSpinEdit(groupBox2_, "SpinEdit1", QRect(16, 28, 41, 21), kMinBannerDelay,
                            kMaxBannerDelay, kDefaultBannerDelay);
  label1_ = MakeLabel(groupBox2_, "Label1", tr("/10초"), 64, 32);

  // The banner strip; its page loads while the window is already in use.
  wbBanner_ = new TBannerStrip(this);
  wbBanner_->setObjectName(QStringLiteral("WB_BANNER"));
  wbBanner_->setGeometry(8, 240, 417, 33);
  wbBanner_->Start();

  // The banner settings: Ctrl+, (the platform's Preferences keys as well), the context menus and,
  // when the strip has no page to show, a button with a summary in its place.
  settingsAction_ = new QAction(tr("배너 설정…"), this);
  settingsAction_->setObjectName(QStringLiteral("SettingsAction"));
  QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Preferences);
  const QKeySequence ctrlComma(Qt::CTRL | Qt::Key_Comma);
  if (!keys.contains(ctrlComma)) keys.prepend(ctrlComma);
  settingsAction_->setShortcuts(keys);
  settingsAction_->setShortcutContext(Qt::WindowShortcut);
  connect(settingsAction_, &QAction::triggered, this,
          [this] { RunGuarded(this, [this] { OpenSettings(); }); });
  addAction(settingsAction_);

  settingsBar_ = new QWidget(this);
  settingsBar_->setObjectName(QStringLiteral("SettingsBar"));
  settingsBar_->setGeometry(8, 240, 417, 33);
  settingsButton_ = new QPushButton(tr("배너 설정…", "button"), settingsBar_);
  settingsButton_->setObjectName(QStringLiteral("SettingsButton"));
  settingsButton_->setGeometry(0, 4, 89, 25);
  connect(settingsButton_, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { OpenSettings(); }); });
  settingsSummary_ = new QLabel(settingsBar_);
  settingsSummary_->setObjectName(QStringLiteral("SettingsSummary"));
  settingsSummary_->setGeometry(97, 4, 320, 25);
  settingsSummary_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  const bool blankStrip = wbBanner_->View() == nullptr;
  settingsBar_->setVisible(blankStrip);
  wbBanner_->setVisible(!blankStrip);
  ShowSummary();
}

TForm1::~TForm1() {
  CancelLoading();
}

int TForm1::BannerWidth() const {
  return spinEdit2_->value();
}

int TForm1::BannerHeight() const {
  return spinEdit3_->value();
}

int TForm1::BannerDelay() const {
  return spinEdit1_->value();
}

void TForm1::SetSettingsStore(TSettingsStore* store) {
  store_ = store;
  if (store_ == nullptr) return;
  const TStoredSettings& v = store_->Values();
  const int item = v.Width == 130 && v.Height == 130 ? 0 : v.Width == 90 && v.Height == 90 ? 1 : 2;
  comboBox1_->setCurrentIndex(item);
  spinEdit2_->setValue(v.Width);
  spinEdit3_->setValue(v.Height);
  ComboBox1Change(item);
  spinEdit1_->setValue(v.DelayTenths);
  options_ = v.Options;
  if (!v.LastFolder.isEmpty()) SetLastPictureFolder(v.LastFolder);
  ShowSummary();
}

void TForm1::SetBannerOptions(const TBannerOptions& options) {
  options_ = options;
  ShowSummary();
  SaveSettings();
}

void TForm1::ShowSummary() {
  settingsSummary_->setText(TSettingsWindow::Summary(options_));
}

void TForm1::SaveSettings() {
  if (store_ == nullptr) return;
  TStoredSettings v = store_->Values();
  v.Width = BannerWidth();
  v.Height = BannerHeight();
  v.DelayTenths = BannerDelay();
  v.Options = options_;
  v.LastFolder = LastPictureFolder();
  store_->Save(v);
}

TBannerSettings TForm1::BannerSettings() const {
  TBannerSettings settings;
  settings.Width = BannerWidth();
  settings.Height = BannerHeight();
  settings.DelayTenths = BannerDelay();
  settings.Fit = options_.Fit;
  settings.Background = options_.Background;
  settings.LoopCount = options_.LoopCount;
  bool own = false;
  for (int i = 0; i < ImageCount(); ++i) own = own || PictureDelay(i) != 0;
  if (own) {
    for (int i = 0; i < ImageCount(); ++i) {
      const int d = PictureDelay(i);
      settings.FrameDelays.push_back(d != 0 ? d : settings.DelayTenths);
    }
  }
  return settings;
}

int TForm1::PictureDelay(int index) const {
  if (index < 0 || index >= ImageCount()) return 0;
  const auto it = ownDelays_.find(slots_[static_cast<size_t>(index)]);
  return it == ownDelays_.end() ? 0 : it->second;
}

void TForm1::SetPictureDelay(int index, int tenths) {
  if (index < 0 || index >= ImageCount()) return;
  // Pictures gone for good are forgotten.
  std::erase_if(ownDelays_, [](const auto& entry) { return entry.first.expired(); });
  const std::weak_ptr<const TImageSlot> key = slots_[static_cast<size_t>(index)];
  if (tenths == 0) {
    ownDelays_.erase(key);
  } else {
    ownDelays_[key] = std::clamp(tenths, kMinBannerDelay, kMaxBannerDelay);
  }
  drawGrid1_->viewport()->update();
}

void TForm1::MovePicture(int from, int to) {
  if (from < 0 || from >= ImageCount() || to < 0 || to >= ImageCount() || from == to) return;
  auto slot = slots_[static_cast<size_t>(from)];
  slots_.erase(slots_.begin() + from);
  slots_.insert(slots_.begin() + to, std::move(slot));
  drawGrid1_->SetCol(to);
  drawGrid1_->viewport()->update();
}

TSettingsWindow* TForm1::OpenSettings() {
  if (auto* open = findChild<TSettingsWindow*>()) {
    open->raise();
    open->activateWindow();
    return open;
  }
  const QString last = form2_ != nullptr ? form2_->LastComposition() : QString();
  auto* window = new TSettingsWindow(options_, last, this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  connect(window, &QDialog::accepted, this, [this, window] {
    RunGuarded(this, [&] {
      if (window->Options() != options_) SetBannerOptions(window->Options());
    });
  });
  window->open();
  return window;
}

void TForm1::AskPictureDelay(int index) {
  if (index < 0 || index >= ImageCount()) return;
  int value = PictureDelay(index);
  if (!Dialogs().AskNumber(this, tr("지연 시간"),
                           tr("이 이미지의 지연 시간 (1/10초, 0이면 전환속도를 따릅니다):"), 0,
                           kMaxBannerDelay, value)) {
    return;
  }
  SetPictureDelay(index, value);
}

QMenu* TForm1::ShowThumbnailMenu(int col, const QPoint& globalPos) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("ThumbnailMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const bool picture = col >= 0 && col < ImageCount();
  QAction* left = menu->addAction(tr("왼쪽으로 이동"));
  left->setEnabled(picture && col > 0);
  connect(left, &QAction::triggered, this,
          [this, col] { RunGuarded(this, [&] { MovePicture(col, col - 1); }); });
  QAction* right = menu->addAction(tr("오른쪽으로 이동"));
  right->setEnabled(picture && col + 1 < ImageCount());
  connect(right, &QAction::triggered, this,
          [this, col] { RunGuarded(this, [&] { MovePicture(col, col + 1); }); });
  QAction* delay = menu->addAction(tr("지연 시간…"));
  delay->setEnabled(picture);
  connect(delay, &QAction::triggered, this,
          [this, col] { RunGuarded(this, [&] { AskPictureDelay(col); }); });
  QAction* remove = menu->addAction(tr("삭제"));
  remove->setEnabled(picture);
  connect(remove, &QAction::triggered, this,
          [this, col] { RunGuarded(this, [&] { RemoveImage(col); }); });
  menu->addSeparator();
  menu->addAction(settingsAction_);
  menu->popup(globalPos);
  return menu;
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("WindowMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(settingsAction_);
  menu->popup(event->globalPos());
  event->accept();
}

bool TForm1::LoadImageFile(const QString& fileName) {
  const std::string name = fileName.toStdString();
  std::shared_ptr<const TImageSlot> slot =
      ReadNamingFile(name, [&] { return TImageSlot::Load(name); });
  if (slot == nullptr) return false;
  slots_.push_back(std::move(slot));
  FollowCount();
  return true;
}

void TForm1::FollowCount() {
  drawGrid1_->SetColCount(ImageCount());
  drawGrid1_->SetFilledCount(ImageCount());
  drawGrid1_->viewport()->update();
}

void TForm1::AddFiles(const QStringList& fileNames, bool selectNewest) {
  for (const QString& name : fileNames) {
    if (!QFileInfo(name).isDir() &&
        PictureFileKind(name.toStdString()) == TPictureFileKind::pkNone) {
      failures_.push_back({name, nullptr, tr("지원하지 않는 형식입니다")});
      continue;
    }
    queue_.push_back({name, selectNewest});
    ++batchFiles_;
  }
  LoadNext();
}

// Hands the loader at most as many files as there is room for, so that no picture past the 40th
// is decoded; when some of them fail, the next files take their room.
void TForm1::LoadNext() {
  if (loader_ != nullptr) return;
  const size_t room = static_cast<size_t>(std::max(0, kMaxBannerImages - ImageCount()));
  if (room == 0) {
    for (const TQueuedFile& f : queue_) failures_.push_back({f.Name, nullptr, PastLimitReason()});
    queue_.clear();
  }
  if (queue_.empty()) {
    EndBatch();
    return;
  }
  const size_t take = std::min(room, queue_.size());
  loading_.assign(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(take));
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(take));
  QStringList names;
  for (const TQueuedFile& f : loading_) names << f.Name;
  loader_ = std::make_unique<TPictureLoader>(names, source_);
  connect(loader_.get(), &TPictureLoader::Loaded, this,
          [this](int index, const TLoadResult& result) {
            RunGuarded(this, [&] { TakeLoaded(index, result); });
          });
  connect(loader_.get(), &TPictureLoader::Finished, this, [this] {
    loader_.release()->deleteLater();
    loading_.clear();
    RunGuarded(this, [this] { LoadNext(); });
  });
  ShowLoadProgress();
}

void TForm1::TakeLoaded(int index, const TLoadResult& result) {
  ++batchDone_;
  if (result.Slot == nullptr) {
    failures_.push_back(result);
  } else if (ImageCount() >= kMaxBannerImages) {
    failures_.push_back({result.FileName, nullptr, PastLimitReason()});
  } else {
    slots_.push_back(result.Slot);
    FollowCount();
    if (loading_[static_cast<size_t>(index)].Select) drawGrid1_->SetCol(ImageCount() - 1);
  }
  ShowLoadProgress();
}

void TForm1::ShowLoadProgress() {
  setWindowTitle(tr("%1 - 불러오는 중 %2/%3").arg(Caption()).arg(batchDone_).arg(batchFiles_));
}

void TForm1::EndBatch() {
  setWindowTitle(Caption());
  batchFiles_ = 0;
  batchDone_ = 0;
  const std::vector<TLoadResult> failures = std::move(failures_);
  failures_.clear();
  if (failures.empty()) return;
  // Shown from the event loop, so that a drop or a dialog that started the batch ends first.
  QTimer::singleShot(0, this, [this, text = NotAddedMessage(failures)] {
    RunGuarded(this, [&] { Dialogs().ShowMessage(this, text); });
  });
}

void TForm1::CancelLoading() {
  loader_.reset();  // waits for the pictures being decoded at this moment
  loading_.clear();
  queue_.clear();
  failures_.clear();
  batchFiles_ = 0;
  batchDone_ = 0;
  setWindowTitle(Caption());
}

void TForm1::Button1Click() {
  if (ImageCount() >= kMaxBannerImages) {
    Dialogs().ShowMessage(this, tr("이미지는 최대 ") + QString::number(kMaxBannerImages) +
                                    tr("개까지 등록가능합니다"));
    return;
  }
  const QStringList fileNames = Dialogs().OpenFileNames(
      this, QtFileFilter(QCoreApplication::translate("zazav", kOpenFilter)), LastPictureFolder());
  if (fileNames.isEmpty()) return;
  RememberPictureFolder(fileNames.back());
  SaveSettings();
  AddFiles(fileNames, true);
}

void TForm1::Button2Click() {
  if (ImageCount() == 0) {
    Dialogs().ShowMessage(this, tr("이미지가 없습니다"));
    return;
  }
  if (form2_ == nullptr) return;
  if (!CheckTypedSettings()) return;
  spinEdit1_->interpretText();
  spinEdit2_->interpretText();
  spinEdit3_->interpretText();
  SaveSettings();
  form2_->ShowAndCompose(slots_, BannerSettings(), options_.MaxBytes);
}

void TForm1::RemoveImage(int index) {
  if (index < 0 || index >= ImageCount()) return;
  removed_.emplace_back(index, slots_[static_cast<size_t>(index)]);
  if (removed_.size() > static_cast<size_t>(kMaxBannerImages)) removed_.erase(removed_.begin());
  slots_.erase(slots_.begin() + index);
  FollowCount();
}

void TForm1::DrawGrid1DblClick() {
  if (ImageCount() == 0) return;
  RemoveImage(drawGrid1_->Col());
}

void TForm1::RemoveSelected() {
  DrawGrid1DblClick();
}

void TForm1::RestoreRemoved() {
  if (removed_.empty() || ImageCount() >= kMaxBannerImages) return;
  auto [index, slot] = std::move(removed_.back());
  removed_.pop_back();
  index = std::min(index, ImageCount());
  slots_.insert(slots_.begin() + index, std::move(slot));
  FollowCount();
  drawGrid1_->SetCol(index);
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

namespace {

// "200 x 200" (also "200x200", "200 X 200", "200*200", "200×200") with both sides in the range.
std::optional<QSize> TypedSize(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral("^\\s*(\\d{1,4})\\s*[xX*\\x{00D7}]\\s*(\\d{1,4})\\s*$"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const int w = m.captured(1).toInt();
  const int h = m.captured(2).toInt();
  if (w < kMinBannerSide || w > kMaxBannerSide || h < kMinBannerSide || h > kMaxBannerSide) {
    return std::nullopt;
  }
  return QSize(w, h);
}

QString SizeRangeText() {
  return QStringLiteral("배너 크기는 %1 x %1부터 %2 x %2까지 \"가로 x 세로\"로 입력하세요.")
      .arg(kMinBannerSide)
      .arg(kMaxBannerSide);
}

}  // namespace

void TForm1::ComboBox1Typed(const QString& text) {
  const bool item = comboBox1_->findText(text, Qt::MatchExactly) >= 0;
  const std::optional<QSize> size = item ? std::nullopt : TypedSize(text);
  if (size) {
    spinEdit2_->setValue(size->width());
    spinEdit3_->setValue(size->height());
  }
  const bool refused = !item && !size;
  QPalette pal = comboBox1_->lineEdit()->palette();
  pal.setColor(QPalette::Text, refused ? QColor(Qt::red) : QPalette().color(QPalette::Text));
  comboBox1_->lineEdit()->setPalette(pal);
  comboBox1_->setToolTip(refused ? SizeRangeText() : QString());
}

bool TForm1::CheckTypedSettings() {
  const QString text = comboBox1_->currentText();
  if (comboBox1_->findText(text, Qt::MatchExactly) < 0 && !TypedSize(text)) {
    Dialogs().ShowMessage(this, SizeRangeText());
    return false;
  }
  struct TField {
    TCheckedSpinBox* spin;
    const char* name;
  };
  for (const TField& f :
       {TField{spinEdit2_, "가로"}, TField{spinEdit3_, "세로"}, TField{spinEdit1_, "전환속도"}}) {
    if (!f.spin->TextAccepted()) {
      Dialogs().ShowMessage(this, QStringLiteral("%1는 %2 입력할 수 있습니다.")
                                      .arg(QString::fromUtf8(f.name), f.spin->RangeText()));
      return false;
    }
  }
  return true;
}

void TForm1::PaintThumbnail(QPainter& painter, int col, const QRect& rect) {
  if (col < 0 || col >= ImageCount()) return;
  painter.drawImage(rect.topLeft(), BitmapImage(slots_[static_cast<size_t>(col)]->Thumbnail()));
  if (const int delay = PictureDelay(col)) {
    // A picture's own delay, on a band along the bottom of its thumbnail.
    const QRect band(rect.left(), rect.bottom() - 15, rect.width(), 16);
    painter.fillRect(band, QColor(0, 0, 0, 150));
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter, tr("%1/10초").arg(delay));
  }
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
  AddFiles(files);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Also when the banner page asks the program to end: the user answers first.
  if (form2_ != nullptr && form2_->UnsavedBanner() &&
      !Dialogs().Ask(this,
                     QStringLiteral("저장하지 않은 배너가 있습니다. 저장하지 않고 끝낼까요?"))) {
    event->ignore();
    return;
  }
  SaveSettings();
  CancelLoading();
  slots_.clear();
  removed_.clear();
  FollowCount();
  QWidget::closeEvent(event);
}

}  // namespace zazav
