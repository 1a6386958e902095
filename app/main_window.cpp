/*
 * Runs the window where pictures are collected, reordered and removed, and where the banner size
 * and delay are chosen before the composer starts. Files from the open dialog, drops or AddFiles
 * wait in queue_. LoadNext passes at most as many as there is room for to a TPictureLoader. Its
 * Loaded signal lands in TakeLoaded, and its Finished signal calls LoadNext again until the queue
 * is empty, when EndBatch reports the failures in the order the files were given. Each user action
 * runs inside RunGuarded. Settings come from the store in SetSettingsStore and go back through
 * SaveSettings.
 */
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

namespace zazav {

// Exactly the kinds that load (PictureFileKind).
const char* const TMainWindow::kOpenFilter = QT_TRANSLATE_NOOP(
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

// The size choices: the default square, the small one, and a size of the user's own.
constexpr int kDefaultSizeItem = 0;
constexpr int kSmallSizeItem = 1;
// These are the combo box's item indexes, in the order addItems adds them. Only the custom item
// enables the width and height fields.
constexpr int kCustomSizeItem = 2;

QString SquareSizeText(int side) {
  return QStringLiteral("%1 x %1").arg(side);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->adjustSize();
  label->move(x, y);
  return label;
}

TCheckedSpinBox* MakeNumberField(QWidget* parent, const char* name, const QRect& geometry, int min,
                                 int max, int value) {
  auto* spin = new TCheckedSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setGeometry(geometry);
  spin->setRange(min, max);
  spin->setValue(value);
  return spin;
}

}  // namespace

// Uses the primary screen before the window has a screen. With no screen at all, the area is the
// window's own size, which places it at (0, 0). For example, an area 1920 wide at x 0 and a width
// of 400 give x 760.
QRect CentredOnScreen(const QWidget& window, int width, int height) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, width, height);
  return QRect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2,
               width, height);
}

TMainWindow::TMainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MainWindow"));
  // A title bar with minimize and close but no maximize button, matching the fixed size set below.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(Caption());
  setFont(KoreanFont({QStringLiteral("굴림"), QStringLiteral("Gulim")}, 12));
  setFixedSize(kClientWidth, kClientHeight);
  setGeometry(CentredOnScreen(*this, kClientWidth, kClientHeight));
  setAcceptDrops(true);

  thumbnailPanel_ = new QFrame(this);
  thumbnailPanel_->setObjectName(QStringLiteral("ThumbnailPanel"));
  thumbnailPanel_->setGeometry(8, 8, 321, 129);
  thumbnailPanel_->setFrameStyle(QFrame::Box | QFrame::Plain);
  thumbnailPanel_->setLineWidth(1);
  thumbnailPanel_->setAutoFillBackground(true);
  QPalette white = thumbnailPanel_->palette();
  white.setColor(QPalette::Window, Qt::white);
  thumbnailPanel_->setPalette(white);

  thumbnails_ = new TThumbnailGrid(thumbnailPanel_);
  thumbnails_->setObjectName(QStringLiteral("Thumbnails"));
  thumbnails_->setGeometry(8, 8, 297, 113);
  // The grid's callbacks send painting, double-click, menu, move and Delete to this window's
  // methods, each user action inside RunGuarded.
  thumbnails_->OnDrawCell = [this](QPainter& painter, int col, const QRect& rect) {
    PaintThumbnail(painter, col, rect);
  };
  thumbnails_->OnDblClick = [this] { RunGuarded(this, [this] { ThumbnailDoubleClicked(); }); };
  thumbnails_->OnContextMenu = [this](int col, const QPoint& globalPos) {
    RunGuarded(this, [&] { ShowThumbnailMenu(col, globalPos); });
  };
  thumbnails_->OnMove = [this](int from, int to) {
    RunGuarded(this, [&] { MovePicture(from, to); });
  };
  thumbnails_->OnDeleteKey = [this] { RunGuarded(this, [this] { RemoveSelected(); }); };
  // Undo brings back the picture removed last.
  auto* undo = new QShortcut(QKeySequence::Undo, this);
  connect(undo, &QShortcut::activated, this,
          [this] { RunGuarded(this, [this] { RestoreRemoved(); }); });
  // The loader reads each file through source_, which decodes it with TImageSlot::Load.
  source_ = [](const std::string& fileName) { return TImageSlot::Load(fileName); };

  addButton_ = new QPushButton(tr("이미지 추가"), this);
  addButton_->setObjectName(QStringLiteral("AddPicturesButton"));
  addButton_->setGeometry(336, 8, 89, 65);
  connect(addButton_, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { AddPicturesClicked(); }); });

  finishButton_ = new QPushButton(tr("완 료"), this);
  finishButton_->setObjectName(QStringLiteral("FinishButton"));
  finishButton_->setGeometry(336, 80, 89, 57);
  connect(finishButton_, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { FinishClicked(); }); });

  hint_ = tr("움직이는 배너에 사용될 이미지를 추가하세요. (더블클릭시 취소됩니다)");
  hintLabel_ = new QLabel(hint_, this);
  hintLabel_->setObjectName(QStringLiteral("HintLabel"));
  hintLabel_->setGeometry(8, 144, 417, 12);
  hintLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QPalette red = hintLabel_->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  hintLabel_->setPalette(red);

  sizeGroup_ = new QGroupBox(tr(" 배너크기 "), this);
  sizeGroup_->setObjectName(QStringLiteral("SizeGroup"));
  sizeGroup_->setGeometry(8, 168, 305, 65);

  sizeChoice_ = new QComboBox(sizeGroup_);
  sizeChoice_->setObjectName(QStringLiteral("SizeChoice"));
  sizeChoice_->setEditable(true);
  sizeChoice_->setInsertPolicy(QComboBox::NoInsert);
  sizeChoice_->addItems(
      {SquareSizeText(kDefaultBannerSide), SquareSizeText(kSmallBannerSide), tr("직접입력")});
  sizeChoice_->setCurrentIndex(kDefaultSizeItem);
  sizeChoice_->setGeometry(16, 29, 81, 20);
  // activated fires only on a user's choice, not on setCurrentIndex, so SetSettingsStore calls
  // SizeChoiceChanged itself.
  connect(sizeChoice_, &QComboBox::activated, this,
          [this](int index) { RunGuarded(this, [&] { SizeChoiceChanged(index); }); });
  // Typing into the box: the item with exactly that text, or none.
  connect(sizeChoice_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    RunGuarded(this, [&] {
      // Typed text that matches no item gives index -1, which disables both fields. SizeTyped then
      // fills them from the text when it parses.
      SizeChoiceChanged(sizeChoice_->findText(text, Qt::MatchExactly));
      SizeTyped(text);
    });
  });

  // The fields start from a default-constructed TBannerSettings until SetSettingsStore replaces
  // the values.
  const TBannerSettings defaults;
  widthLabel_ = MakeLabel(sizeGroup_, "WidthLabel", tr("가로 :"), 104, 32);
  widthField_ = MakeNumberField(sizeGroup_, "WidthField", QRect(144, 28, 49, 21), kMinBannerSide,
                                kMaxBannerSide, defaults.Width);
  // Disabled because the default item starts selected.
  widthField_->setEnabled(false);
  heightLabel_ = MakeLabel(sizeGroup_, "HeightLabel", tr("세로 : "), 205, 32);
  heightField_ = MakeNumberField(sizeGroup_, "HeightField", QRect(240, 28, 49, 21), kMinBannerSide,
                                 kMaxBannerSide, defaults.Height);
  heightField_->setEnabled(false);

  delayGroup_ = new QGroupBox(tr(" 전환속도 "), this);
  delayGroup_->setObjectName(QStringLiteral("DelayGroup"));
  delayGroup_->setGeometry(320, 168, 105, 65);
  delayField_ = MakeNumberField(delayGroup_, "DelayField", QRect(16, 28, 41, 21), kMinBannerDelay,
                                kMaxBannerDelay, defaults.DelayTenths);
  delayUnitLabel_ = MakeLabel(delayGroup_, "DelayUnitLabel", tr("/10초"), 64, 32);

  // The banner strip; its page loads while the window is already in use.
  bannerStrip_ = new TBannerStrip(this);
  bannerStrip_->setObjectName(QStringLiteral("BannerStrip"));
  bannerStrip_->setGeometry(8, 240, 417, 33);
  bannerStrip_->Start();

  // The banner settings: Ctrl+, (the platform's Preferences keys as well), the context menus and,
  // when the strip has no page to show, a button with a summary in its place.
  settingsAction_ = new QAction(tr("배너 설정…"), this);
  settingsAction_->setObjectName(QStringLiteral("SettingsAction"));
  QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Preferences);
  const QKeySequence ctrlComma(Qt::CTRL | Qt::Key_Comma);
  // Ctrl+, is put in front unless the platform's Preferences keys already include it, so it is
  // never listed twice.
  if (!keys.contains(ctrlComma)) keys.prepend(ctrlComma);
  settingsAction_->setShortcuts(keys);
  // The keys work anywhere in this window once the action is added to it.
  settingsAction_->setShortcutContext(Qt::WindowShortcut);
  connect(settingsAction_, &QAction::triggered, this,
          [this] { RunGuarded(this, [this] { OpenSettings(); }); });
  addAction(settingsAction_);

  // The settings bar has the strip's exact geometry, and only one of the two is visible.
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
  // A strip with no view has no page to show, so the settings bar takes its place.
  const bool blankStrip = bannerStrip_->View() == nullptr;
  settingsBar_->setVisible(blankStrip);
  bannerStrip_->setVisible(!blankStrip);
  ShowSummary();
}

TMainWindow::~TMainWindow() {
  // Stops the loader and drops the queue and pending reports before the window's members go.
  CancelLoading();
}

int TMainWindow::BannerWidth() const {
  return widthField_->value();
}

int TMainWindow::BannerHeight() const {
  return heightField_->value();
}

int TMainWindow::BannerDelay() const {
  return delayField_->value();
}

void TMainWindow::SetSettingsStore(TSettingsStore* store) {
  store_ = store;
  if (store_ == nullptr) return;
  const TStoredSettings& v = store_->Values();
  // Both sides equal to the default side select the default item, both equal to the small side
  // select the small item, and any other size selects the custom item.
  const int item = v.Width == kDefaultBannerSide && v.Height == kDefaultBannerSide
                       ? kDefaultSizeItem
                   : v.Width == kSmallBannerSide && v.Height == kSmallBannerSide ? kSmallSizeItem
                                                                                 : kCustomSizeItem;
  sizeChoice_->setCurrentIndex(item);
  widthField_->setValue(v.Width);
  heightField_->setValue(v.Height);
  // The fields are set before this call. A custom size keeps the stored values, while the default
  // or small item overwrites them with its own side and disables the fields.
  SizeChoiceChanged(item);
  delayField_->setValue(v.DelayTenths);
  options_ = v.Options;
  // An empty stored folder leaves the current one in place.
  if (!v.LastFolder.isEmpty()) SetLastPictureFolder(v.LastFolder);
  ShowSummary();
}

void TMainWindow::SetBannerOptions(const TBannerOptions& options) {
  options_ = options;
  ShowSummary();
  // Options changed in the settings window are saved at once.
  SaveSettings();
}

void TMainWindow::ShowSummary() {
  settingsSummary_->setText(TSettingsWindow::Summary(options_));
  settingsSummary_->setToolTip(settingsSummary_->text());
}

void TMainWindow::SaveSettings() {
  if (store_ == nullptr) return;
  // Starts from the stored values, so fields this window does not set are kept.
  TStoredSettings v = store_->Values();
  v.Width = BannerWidth();
  v.Height = BannerHeight();
  v.DelayTenths = BannerDelay();
  v.Options = options_;
  v.LastFolder = LastPictureFolder();
  store_->Save(v);
}

TBannerSettings TMainWindow::BannerSettings() const {
  TBannerSettings settings;
  settings.Width = BannerWidth();
  settings.Height = BannerHeight();
  settings.DelayTenths = BannerDelay();
  options_.ApplyTo(settings);
  // Per-picture delays are written only when at least one picture has its own delay. Then every
  // frame gets a delay, with 0 meaning the window's delay. For example, own delays 0, 5, 0 with a
  // delay of 10 give FrameDelays 10, 5, 10.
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

int TMainWindow::PictureDelay(int index) const {
  if (index < 0 || index >= ImageCount()) return 0;
  // Delays are keyed by slot, not by index, so they follow a picture when it moves or when it is
  // restored after a removal.
  const auto it = ownDelays_.find(slots_[static_cast<size_t>(index)]);
  return it == ownDelays_.end() ? 0 : it->second;
}

void TMainWindow::SetPictureDelay(int index, int tenths) {
  if (index < 0 || index >= ImageCount()) return;
  // Pictures gone for good are forgotten.
  std::erase_if(ownDelays_, [](const auto& entry) { return entry.first.expired(); });
  const std::weak_ptr<const TImageSlot> key = slots_[static_cast<size_t>(index)];
  if (tenths == 0) {
    ownDelays_.erase(key);
  } else {
    // A delay outside the range is clamped. For example, a value above kMaxBannerDelay is stored
    // as kMaxBannerDelay.
    ownDelays_[key] = std::clamp(tenths, kMinBannerDelay, kMaxBannerDelay);
  }
  // Repaints, so the delay band on the thumbnail appears or goes.
  thumbnails_->viewport()->update();
}

void TMainWindow::MovePicture(int from, int to) {
  if (from < 0 || from >= ImageCount() || to < 0 || to >= ImageCount() || from == to) return;
  // The slot is taken out before the erase because erasing shifts the later slots. For example,
  // moving 0 to 2 in A B C gives B C, then B C A.
  auto slot = slots_[static_cast<size_t>(from)];
  slots_.erase(slots_.begin() + from);
  slots_.insert(slots_.begin() + to, std::move(slot));
  // The selection follows the moved picture.
  thumbnails_->SetCol(to);
  thumbnails_->viewport()->update();
}

void TMainWindow::SetComposer(TComposerWindow* composer) {
  // Cuts only the connections from the previous composer to this window.
  if (composer_ != nullptr) disconnect(composer_, nullptr, this, nullptr);
  composer_ = composer;
  // Shows the composer's banner line in the hint label, or the hint when there is no line or no
  // composer.
  const auto showBanner = [this] {
    const QString line = composer_ != nullptr ? composer_->BannerLine() : QString();
    hintLabel_->setText(line.isEmpty() ? hint_ : tr("만든 배너: %1").arg(line));
  };
  if (composer_ != nullptr) connect(composer_, &TComposerWindow::BannerChanged, this, showBanner);
  // Called now, so the label matches the new composer at once.
  showBanner();
}

TSettingsWindow* TMainWindow::OpenSettings() {
  // Only one settings window at a time: one already open is brought forward and returned instead.
  if (auto* open = findChild<TSettingsWindow*>()) {
    open->raise();
    open->activateWindow();
    return open;
  }
  const QString last = composer_ != nullptr ? composer_->LastComposition() : QString();
  auto* window = new TSettingsWindow(options_, last, this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  connect(window, &QDialog::accepted, this, [this, window] {
    RunGuarded(this, [&] {
      // Options are applied and saved only when they differ from the current ones.
      if (window->Options() != options_) SetBannerOptions(window->Options());
    });
  });
  // open shows the window modal to this one and returns at once; the answer arrives through
  // accepted.
  window->open();
  return window;
}

void TMainWindow::AskPictureDelay(int index) {
  if (index < 0 || index >= ImageCount()) return;
  // Starts from the picture's own delay, or 0 when it has none; the dialog allows 0 up to
  // kMaxBannerDelay.
  int value = PictureDelay(index);
  if (!Dialogs().AskNumber(this, tr("지연 시간"),
                           tr("이 이미지의 지연 시간 (1/10초, 0이면 전환속도를 따릅니다):"), 0,
                           kMaxBannerDelay, value)) {
    return;
  }
  SetPictureDelay(index, value);
}

QMenu* TMainWindow::ShowThumbnailMenu(int col, const QPoint& globalPos) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("ThumbnailMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // A click off any picture still opens the menu, with the picture actions disabled and only the
  // settings action usable.
  const bool picture = col >= 0 && col < ImageCount();
  QAction* left = menu->addAction(tr("왼쪽으로 이동"));
  // Left is enabled only for a picture that is not first, and right only for one that is not last.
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

void TMainWindow::contextMenuEvent(QContextMenuEvent* event) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("WindowMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(settingsAction_);
  menu->popup(event->globalPos());
  event->accept();
}

bool TMainWindow::LoadImageFile(const QString& fileName) {
  const std::string name = fileName.toStdString();
  std::shared_ptr<const TImageSlot> slot =
      ReadNamingFile(name, [&] { return TImageSlot::Load(name); });
  if (slot == nullptr) return false;
  slots_.push_back(std::move(slot));
  FollowCount();
  return true;
}

void TMainWindow::FollowCount() {
  // The grid's columns and filled cells both follow the slot count.
  thumbnails_->SetColCount(ImageCount());
  thumbnails_->SetFilledCount(ImageCount());
  thumbnails_->viewport()->update();
}

void TMainWindow::AddFiles(const QStringList& fileNames, bool selectNewest) {
  for (const QString& name : fileNames) {
    // Every name gets the next order number, even one refused here, so the final report lists
    // files in the order they were given.
    const int64_t order = nextOrder_++;
    // A folder goes to the loader whatever its name. Any other name with an unsupported extension
    // fails here, unread.
    if (!QFileInfo(name).isDir() &&
        PictureFileKind(name.toStdString()) == TPictureFileKind::pkNone) {
      failures_.push_back({order, {name, nullptr, tr("지원하지 않는 형식입니다"), QString()}});
      continue;
    }
    queue_.push_back({name, selectNewest, order});
    // Counts only queued files, for the progress title.
    ++batchFiles_;
  }
  // While a loader runs, LoadNext returns at once, and the new files wait until its Finished
  // signal.
  LoadNext();
}

// Hands the loader at most as many files as there is room for, so that no picture past the 40th
// is decoded; when some of them fail, the next files take their room.
void TMainWindow::LoadNext() {
  if (loader_ != nullptr) return;
  // For example, 37 pictures held leave room for 3, so of 5 queued files, 3 load now and 2 wait.
  // If one of the 3 fails, the next round has room for 1.
  const size_t room = static_cast<size_t>(std::max(0, kMaxBannerImages - ImageCount()));
  // With no room left, every queued file is refused unread, as past the limit.
  if (room == 0) {
    for (const TQueuedFile& f : queue_) {
      failures_.push_back({f.Order, {f.Name, nullptr, PastLimitReason(), QString()}});
    }
    queue_.clear();
  }
  if (queue_.empty()) {
    EndBatch();
    return;
  }
  const size_t take = std::min(room, queue_.size());
  // loading_ keeps the files in the loader's order, so TakeLoaded maps the loader's index back to
  // the file's order and Select flag.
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
    // The loader is the one sending this signal, so it is released and deleted only once control
    // is back in the event loop.
    loader_.release()->deleteLater();
    loading_.clear();
    // The next round starts with whatever room this one left.
    RunGuarded(this, [this] { LoadNext(); });
  });
  ShowLoadProgress();
}

void TMainWindow::TakeLoaded(int index, const TLoadResult& result) {
  // Failures count too, so the progress title reaches its total.
  ++batchDone_;
  const int64_t order = loading_[static_cast<size_t>(index)].Order;
  if (result.Slot == nullptr) {
    failures_.push_back({order, result});
  } else if (ImageCount() >= kMaxBannerImages) {
    failures_.push_back({order, {result.FileName, nullptr, PastLimitReason(), QString()}});
  } else {
    slots_.push_back(result.Slot);
    if (!result.Warning.isEmpty()) partlyRead_.push_back({order, result});
    FollowCount();
    // A file queued with Select moves the selection to its new picture.
    if (loading_[static_cast<size_t>(index)].Select) thumbnails_->SetCol(ImageCount() - 1);
  }
  ShowLoadProgress();
}

// Counts only the files that can still be added: those left beyond the room for pictures are
// refused unread.
void TMainWindow::ShowLoadProgress() {
  const int left = batchFiles_ - batchDone_;
  const int room = std::max(0, kMaxBannerImages - ImageCount());
  // For example, 10 files queued, 4 done and 38 pictures held leave 6 files but room for 2, so the
  // title reads 4/6.
  const int total = batchDone_ + std::min(left, room);
  setWindowTitle(tr("%1 - 불러오는 중 %2/%3").arg(Caption()).arg(batchDone_).arg(total));
}

void TMainWindow::EndBatch() {
  setWindowTitle(Caption());
  batchFiles_ = 0;
  batchDone_ = 0;
  // Sorts by order, keeping equal orders as they came, and empties the given list, so the next
  // batch starts clean.
  const auto inOrder = [](std::vector<TFailure>& given) {
    std::stable_sort(given.begin(), given.end(),
                     [](const TFailure& a, const TFailure& b) { return a.Order < b.Order; });
    std::vector<TLoadResult> results;
    results.reserve(given.size());
    for (TFailure& f : given) results.push_back(std::move(f.Result));
    given.clear();
    return results;
  };
  const std::vector<TLoadResult> failures = inOrder(failures_);
  const std::vector<TLoadResult> partlyRead = inOrder(partlyRead_);
  if (failures.empty() && partlyRead.empty()) return;
  QString text = NotAddedMessage(failures);
  const QString partly = PartlyReadMessage(partlyRead);
  // When both parts are present, a blank line separates them.
  if (!text.isEmpty() && !partly.isEmpty()) text += QStringLiteral("\n\n");
  text += partly;
  // Shown from the event loop, so that a drop or a dialog that started the batch ends first.
  QTimer::singleShot(
      0, this, [this, text] { RunGuarded(this, [&] { Dialogs().ShowMessage(this, text); }); });
}

void TMainWindow::CancelLoading() {
  loader_.reset();  // waits for the pictures being decoded at this moment
  loading_.clear();
  queue_.clear();
  // Pending reports are dropped, so a cancelled batch shows no message.
  failures_.clear();
  partlyRead_.clear();
  batchFiles_ = 0;
  batchDone_ = 0;
  setWindowTitle(Caption());
}

void TMainWindow::AddPicturesClicked() {
  // A full collection is refused before the dialog opens.
  if (ImageCount() >= kMaxBannerImages) {
    Dialogs().ShowMessage(this, tr("이미지는 최대 ") + QString::number(kMaxBannerImages) +
                                    tr("개까지 등록가능합니다"));
    return;
  }
  const QStringList fileNames = Dialogs().OpenFileNames(
      this, QtFileFilter(QCoreApplication::translate("zazav", kOpenFilter)), LastPictureFolder());
  if (fileNames.isEmpty()) return;
  // The folder of the last chosen file is remembered and saved before any loading starts.
  RememberPictureFolder(fileNames.back());
  SaveSettings();
  // With true, each added picture is selected in turn, so the newest one ends selected.
  AddFiles(fileNames, true);
}

void TMainWindow::FinishClicked() {
  if (ImageCount() == 0) {
    Dialogs().ShowMessage(this, tr("이미지가 없습니다"));
    return;
  }
  if (composer_ == nullptr) return;
  // A typed size or field text that is not accepted stops here with a message, before any value is
  // used.
  if (!CheckTypedSettings()) return;
  // interpretText turns text still being typed into each field's value, so BannerSettings reads
  // what the user sees.
  delayField_->interpretText();
  widthField_->interpretText();
  heightField_->interpretText();
  SaveSettings();
  // The composer gets the current slots, the settings with any per-picture delays, and the target
  // and extra sizes from the options.
  composer_->ShowAndCompose(slots_, BannerSettings(), {options_.Target, options_.ExtraSizes});
}

void TMainWindow::RemoveImage(int index) {
  if (index < 0 || index >= ImageCount()) return;
  // Each removal is kept with its index for undo; beyond kMaxBannerImages entries, the oldest is
  // forgotten.
  removed_.emplace_back(index, slots_[static_cast<size_t>(index)]);
  if (removed_.size() > static_cast<size_t>(kMaxBannerImages)) removed_.erase(removed_.begin());
  slots_.erase(slots_.begin() + index);
  FollowCount();
}

void TMainWindow::ThumbnailDoubleClicked() {
  if (ImageCount() == 0) return;
  // Removes the picture in the selected column.
  RemoveImage(thumbnails_->Col());
}

void TMainWindow::RemoveSelected() {
  ThumbnailDoubleClicked();
}

void TMainWindow::RestoreRemoved() {
  // With nothing removed or a full collection, undo does nothing, and the entry is kept for later.
  if (removed_.empty() || ImageCount() >= kMaxBannerImages) return;
  auto [index, slot] = std::move(removed_.back());
  removed_.pop_back();
  // The collection may have shrunk since the removal. For example, a picture removed at 5 from
  // what is now a list of 3 goes back at 3, the end.
  index = std::min(index, ImageCount());
  slots_.insert(slots_.begin() + index, std::move(slot));
  FollowCount();
  thumbnails_->SetCol(index);
}

void TMainWindow::SizeChoiceChanged(int itemIndex) {
  // The default and small items write their side into both fields. The custom item, and -1 for
  // typed text matching no item, leave the values as they are.
  if (itemIndex == kDefaultSizeItem) {
    widthField_->SetValue(kDefaultBannerSide);
    heightField_->SetValue(kDefaultBannerSide);
  } else if (itemIndex == kSmallSizeItem) {
    widthField_->SetValue(kSmallBannerSide);
    heightField_->SetValue(kSmallBannerSide);
  }
  const bool custom = itemIndex == kCustomSizeItem;
  widthField_->setEnabled(custom);
  heightField_->setEnabled(custom);
}

namespace {

// "200 x 200" (also "200x200", "200 X 200", "200*200", "200×200") with both sides in the range.
std::optional<QSize> TypedSize(const QString& text) {
  // One to four digits on each side of x, X, * or the multiplication sign, with spaces allowed
  // around each part.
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
  return QCoreApplication::translate(
             "zazav", "배너 크기는 %1 x %1부터 %2 x %2까지 \"가로 x 세로\"로 입력하세요.")
      .arg(kMinBannerSide)
      .arg(kMaxBannerSide);
}

}  // namespace

void TMainWindow::SizeTyped(const QString& text) {
  // Text that matches an item is left to SizeChoiceChanged; only other text is parsed.
  const bool item = sizeChoice_->findText(text, Qt::MatchExactly) >= 0;
  const std::optional<QSize> size = item ? std::nullopt : TypedSize(text);
  if (size) {
    widthField_->SetValue(size->width());
    heightField_->SetValue(size->height());
  }
  // Text that does not parse turns red and gets the allowed range as its tooltip, while the fields
  // keep their last values.
  const bool refused = !item && !size;
  QPalette pal = sizeChoice_->lineEdit()->palette();
  // QPalette() gives the application's default text colour, which returns once the text is
  // accepted.
  pal.setColor(QPalette::Text, refused ? QColor(Qt::red) : QPalette().color(QPalette::Text));
  sizeChoice_->lineEdit()->setPalette(pal);
  sizeChoice_->setToolTip(refused ? SizeRangeText() : QString());
}

bool TMainWindow::CheckTypedSettings() {
  // Checks the combo box text first, then each field's text, and stops at the first failure with
  // one message.
  const QString text = sizeChoice_->currentText();
  if (sizeChoice_->findText(text, Qt::MatchExactly) < 0 && !TypedSize(text)) {
    Dialogs().ShowMessage(this, SizeRangeText());
    return false;
  }
  struct TField {
    TCheckedSpinBox* spin;
    QString name;
  };
  for (const TField& f : {TField{widthField_, tr("가로")}, TField{heightField_, tr("세로")},
                          TField{delayField_, tr("전환속도")}}) {
    if (!f.spin->TextAccepted()) {
      Dialogs().ShowMessage(this,
                            tr("%1는 %2 입력할 수 있습니다.").arg(f.name, f.spin->RangeText()));
      return false;
    }
  }
  return true;
}

void TMainWindow::PaintThumbnail(QPainter& painter, int col, const QRect& rect) {
  if (col < 0 || col >= ImageCount()) return;
  // The thumbnail is drawn at its own 90 x 90 size from the cell's top-left corner.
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
    // Only local files count. Other URLs in the drag are ignored, and a drag with none is not
    // accepted.
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  return files;
}

}  // namespace

void TMainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainWindow::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  AddFiles(files);
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  // Also when the banner page asks the program to end: the user answers first.
  if (composer_ != nullptr && composer_->UnsavedBanner()) {
    if (!Dialogs().Ask(this, tr("저장하지 않은 배너가 있습니다. 저장하지 않고 끝낼까요?"))) {
      event->ignore();
      return;
    }
    composer_->DropBanner();  // agreed: the composer does not ask again as the program ends
  }
  // Settings are saved and loading is stopped before the collection is cleared.
  SaveSettings();
  CancelLoading();
  // The slots and the undo entries are released, and the grid is told there are none.
  slots_.clear();
  removed_.clear();
  FollowCount();
  QWidget::closeEvent(event);
}

}  // namespace zazav
