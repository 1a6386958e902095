#include "app/composer_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <algorithm>
#include <typeindex>

#include "app/application.h"
#include "app/banner_job.h"
#include "app/dialogs.h"
#include "app/korean_font.h"
#include "app/main_window.h"
#include "app/picture_control.h"
#include "app/screen_fit.h"
#include "app/settings_window.h"
#include "gif/gif_image.h"
#include "platform/atomic_file.h"
#include "platform/exceptions.h"
#include "platform/graphic.h"

namespace zazav {

namespace {

constexpr int kButtonWidth = 81;
constexpr int kButtonHeight = 33;
constexpr int kButtonTop = 8;
constexpr int kImageInset = 12;  // inner border 10 + the sunken edge 2

}  // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form2"));
  GIFDefaultDrawFlags |= dfDirectDraw;
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(tr("완료"));
  setFont(KoreanFont({QStringLiteral("MS Sans Serif")}, 11));

  panel1_ = new QFrame(this);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  panel1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel1_->setLineWidth(2);
  panel1_->setAutoFillBackground(true);
  QPalette white = panel1_->palette();
  white.setColor(QPalette::Window, Qt::white);
  panel1_->setPalette(white);

  // The preview scrolls when the window cannot be as large as the banner.
  scroller_ = new QScrollArea(panel1_);
  scroller_->setObjectName(QStringLiteral("PreviewScroller"));
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidgetResizable(false);
  scroller_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroller_->setPalette(white);
  imageAnimate_ = new TImageControl();
  imageAnimate_->setObjectName(QStringLiteral("ImageAnimate"));
  imageAnimate_->resize(90, 90);
  scroller_->setWidget(imageAnimate_);

  panel2_ = new QFrame(this);
  panel2_->setObjectName(QStringLiteral("Panel2"));
  panel2_->setFrameStyle(QFrame::NoFrame);

  button1_ = new QPushButton(tr("저 장"), panel2_);
  button1_->setObjectName(QStringLiteral("Button1"));
  button1_->setGeometry(16, kButtonTop, kButtonWidth, kButtonHeight);
  button1_->setEnabled(false);
  connect(button1_, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { Button1Click(); }); });
  for (const QKeySequence& keys : {QKeySequence(QKeySequence::Save), QKeySequence(Qt::Key_Return),
                                   QKeySequence(Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this] {
      if (button1_->isEnabled()) RunGuarded(this, [this] { Button1Click(); });
    });
  }

  const int w = 90 + kBorderWidth;
  const int h = 90 + kBorderHeight;
  setMinimumSize(90, 90);
  setFixedSize(w, h);
  setGeometry(CentredOnScreen(*this, w, h));
}

TForm2::~TForm2() {
  CancelComposing();
  jobs_.clear();  // each waits for its thread
}

void TForm2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int h = height();
  panel1_->setGeometry(0, 0, w, h - kButtonPanelHeight);
  scroller_->setGeometry(kImageInset, kImageInset, w - 2 * kImageInset,
                         h - kButtonPanelHeight - 2 * kImageInset);
  panel2_->setGeometry(0, h - kButtonPanelHeight, w, kButtonPanelHeight);
  // Kept horizontally centred; the division truncates toward zero.
  button1_->move((panel2_->width() - button1_->width()) / 2, kButtonTop);
}

void TForm2::ShowAndCompose(const TImageSlotList& slots, const TBannerSettings& settings,
                            int64_t maxBytes) {
  imageAnimate_->resize(settings.Width, settings.Height);
  const auto fit = [&] {
    const QSize largest = LargestClientSize(*this);
    // A side that does not fit gets a scroll bar, which the other side makes room for.
    const int bar = scroller_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller_);
    int w = settings.Width + kBorderWidth;
    int h = settings.Height + kBorderHeight;
    if (w > largest.width()) h += bar;
    if (h > largest.height()) w += bar;
    if (w > largest.width() && settings.Width + kBorderWidth <= largest.width()) h += bar;
    const QSize client(std::min(w, largest.width()), std::min(h, largest.height()));
    const QRect placed = PlaceOnScreen(*this, client);
    if (size() != client) setFixedSize(client);
    if (geometry() != placed) setGeometry(placed);
  };
  fit();
  show();
  fit();  // the window system may have drawn a frame of another size than guessed
  raise();
  activateWindow();
  ComposeBanner(slots, settings, maxBytes);
}

void TForm2::ComposeBanner(const TImageSlotList& slots, const TBannerSettings& settings,
                           int64_t maxBytes) {
  CancelComposing();
  imageAnimate_->Clear();
  bytes_.clear();
  saved_ = false;
  frameCount_ = static_cast<int>(slots.size());
  setWindowTitle(CaptionForProgress(0, frameCount_));
  maxBytes_ = maxBytes;
  button1_->setToolTip(QString());
  button1_->setEnabled(false);
  if (!waitCursor_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;
  }
  const uint64_t generation = ++generation_;
  framesShown_ = 0;
  {
    std::lock_guard lock(pendingLock_);
    pendingFrame_.reset();
    framePosted_ = false;
  }
  // Each frame as the composer finishes it: only the newest waits to be shown, so a slow screen
  // never queues frames up.
  framesMade_ = std::make_shared<std::atomic<int>>(0);
  auto onFrame = [this, generation, made = framesMade_](int index, int, const TBitmap& reduced) {
    made->store(index + 1);
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(&reduced);
    std::lock_guard lock(pendingLock_);
    pendingFrame_ = std::move(copy);
    pendingIndex_ = index;
    if (framePosted_) return;
    framePosted_ = true;
    QMetaObject::invokeMethod(
        this, [this, generation] { ShowPendingFrame(generation); }, Qt::QueuedConnection);
  };
  auto onDone = [this] {
    QMetaObject::invokeMethod(
        this, [this] { JobsDone(); }, Qt::QueuedConnection);
  };
  auto job = std::make_unique<TBannerJob>(slots, settings, maxBytes, onFrame, onDone);
  job_ = job.get();
  jobs_.push_back(std::move(job));
}

void TForm2::ShowPendingFrame(uint64_t generation) {
  std::unique_ptr<TBitmap> frame;
  int index = 0;
  {
    std::lock_guard lock(pendingLock_);
    framePosted_ = false;
    frame = std::move(pendingFrame_);
    index = pendingIndex_;
  }
  if (generation != generation_ || job_ == nullptr || frame == nullptr) return;
  imageAnimate_->ShowBitmap(*frame);
  ++framesShown_;
  setWindowTitle(CaptionForProgress(index + 1, frameCount_));
}

void TForm2::JobsDone() {
  std::unique_ptr<TBannerJob> current;
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if (!(*it)->Done()) {
      ++it;
      continue;
    }
    (*it)->Join();
    if (it->get() == job_) current = std::move(*it);
    it = jobs_.erase(it);
  }
  if (current == nullptr) return;  // only cancelled compositions have wound down
  TBannerJob* done = current.get();
  job_ = nullptr;
  EndComposing();
  setWindowTitle(tr("완료"));
  if (const std::exception_ptr error = done->Error()) {
    try {
      std::rethrow_exception(error);
    } catch (const EAbort&) {
      return;
    } catch (...) {
      HandleException(std::current_exception(), this);
      return;
    }
  }
  if (done->BudgetMissed()) {
    // Nothing within the budget: no banner to save, and the user is told what even the fewest
    // colours need.
    const QString need = done->SmallestSize() > 0
                             ? TSettingsWindow::MeasuredText(done->SmallestSize())
                             : tr("더 큰 파일");
    lastComposition_ = tr("%1 이하로 만들 수 없음: %2색으로도 %3")
                           .arg(TSettingsWindow::BudgetText(maxBytes_))
                           .arg(kMinBannerColors)
                           .arg(need);
    setWindowTitle(tr("완료 (크기 초과)"));
    button1_->setToolTip(lastComposition_);
    Dialogs().ShowMessage(this,
                          tr("배너를 %1 이하로 만들 수 없습니다. 가장 적은 %2색으로도 %3입니다.")
                              .arg(TSettingsWindow::BudgetText(maxBytes_))
                              .arg(kMinBannerColors)
                              .arg(need));
    return;
  }
  bytes_ = done->TakeBytes();
  imageAnimate_->Play(done->TakeImage());
  const int64_t size = static_cast<int64_t>(bytes_.size());
  if (maxBytes_ > 0) {
    lastComposition_ = tr("%1 이하: %2, %3")
                           .arg(TSettingsWindow::BudgetText(maxBytes_), ChoiceText(done->Choice()),
                                TSettingsWindow::MeasuredText(size));
    setWindowTitle(CaptionForSize(size) + QStringLiteral(" · ") + tr("%1색").arg(done->Colors()));
  } else {
    lastComposition_ = tr("%1색, %2").arg(done->Colors()).arg(TSettingsWindow::MeasuredText(size));
    setWindowTitle(CaptionForSize(size));
  }
  button1_->setToolTip(lastComposition_);
  button1_->setEnabled(true);
}

void TForm2::EndComposing() {
  if (waitCursor_) {
    QApplication::restoreOverrideCursor();
    waitCursor_ = false;
  }
}

void TForm2::CancelComposing() {
  if (job_ != nullptr) {
    job_->Cancel();
    setWindowTitle(tr("완료"));
  }
  job_ = nullptr;
  ++generation_;
  EndComposing();
}

QString TForm2::CaptionForProgress(int made, int count) {
  return tr("만드는 중 %1/%2").arg(made).arg(count);
}

QString TForm2::SizeText(int64_t bytes) {
  const int64_t kb = (bytes + 999) / 1000;
  if (kb < 1000) return QStringLiteral("%1 KB").arg(kb);
  return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / 1e6, 0, 'f', 1);
}

QString TForm2::ChoiceText(const TBannerBudgetResult& choice) {
  QString text = tr("프레임당 %1색").arg(choice.Colors);
  if (!choice.FrameColors.empty()) {
    const auto [fewest, most] =
        std::minmax_element(choice.FrameColors.begin(), choice.FrameColors.end());
    text = tr("프레임당 %1–%2색").arg(*fewest).arg(*most);
  }
  if (choice.Dither != kMaxBannerDither) {
    text += QStringLiteral(", ") +
            (choice.Dither == 0 ? tr("디더 없음") : tr("디더 %1%").arg(choice.Dither));
  }
  if (choice.Lossy > 0) text += QStringLiteral(", ") + tr("손실 압축 %1").arg(choice.Lossy);
  if (choice.PaletteRefinement > 0) text += QStringLiteral(", ") + tr("팔레트 다듬음");
  return text;
}

QString TForm2::CaptionForSize(int64_t bytes) {
  return tr("완료 (%1)").arg(SizeText(bytes));
}

void TForm2::Button1Click() {
  if (bytes_.empty()) return;
  const std::type_index gifClass(typeid(TGIFImage));
  const QString suffix = QString::fromStdString(TPicture::GraphicExtension(gifClass));
  const QString filter = QtFileFilter(QString::fromStdString(TPicture::GraphicFilter(gifClass)));
  const QString fileName = Dialogs().SaveFileName(this, filter, suffix);
  if (!fileName.isEmpty()) {
    TAtomicFileStream file(fileName.toStdString());
    file.WriteBuffer(bytes_.data(), bytes_.size());
    file.Commit();
    saved_ = true;
  }
  close();
}

void TForm2::closeEvent(QCloseEvent* event) {
  imageAnimate_->Clear();
  CancelComposing();
  button1_->setEnabled(!bytes_.empty());
  QWidget::closeEvent(event);
}

}  // namespace zazav
