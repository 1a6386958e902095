/*
 * Runs banner compositions on TBannerJob threads and drives the window around them. ShowAndCompose
 * sizes and places the window, and ComposeBanner starts a job whose signals feed ShowFrame and
 * JobFinished, which keep the finished bytes, extra sizes and captions. A generation counter,
 * raised by every start and every cancel, makes late signals from a replaced or stopped job show
 * nothing, while jobs_ keeps owning stopped jobs until their Finished arrives. Saving can first
 * check every size against the target's rules, then asks for a file and writes each size through
 * an atomic file stream. Closing asks first when a banner is unsaved, and it cancels any running
 * composition.
 */
#include "app/composer_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <algorithm>
#include <typeindex>

#include "app/application.h"
#include "app/banner_job.h"
#include "app/banner_texts.h"
#include "app/dialogs.h"
#include "app/korean_font.h"
#include "app/main_window.h"
#include "app/picture_control.h"
#include "app/screen_fit.h"
#include "app/settings_window.h"
#include "banner/ad_targets.h"
#include "banner/banner_check.h"
#include "gif/gif_image.h"
#include "platform/atomic_file.h"
#include "platform/exceptions.h"
#include "platform/graphic.h"
#include "platform/stream.h"

namespace zazav {

namespace {

// The save button's size and its distance from the button panel's top. The size line sits just
// below the button, at kButtonTop + kButtonHeight + 2 = 43.
constexpr int kButtonWidth = 81;
constexpr int kButtonHeight = 33;
constexpr int kButtonTop = 8;
constexpr int kImageInset = 12;  // inner border 10 + the sunken edge 2

}  // namespace

TComposerWindow::TComposerWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ComposerWindow"));
  // The |= leaves any flags already set in place, and nothing here removes the flag when the
  // window goes away.
  GIFDefaultDrawFlags |= dfDirectDraw;
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // Closing this window does not by itself end the application.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(tr("완료"));
  setFont(KoreanFont({QStringLiteral("MS Sans Serif")}, 11));

  previewPanel_ = new QFrame(this);
  previewPanel_->setObjectName(QStringLiteral("PreviewPanel"));
  previewPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  previewPanel_->setLineWidth(2);
  previewPanel_->setAutoFillBackground(true);
  QPalette white = previewPanel_->palette();
  white.setColor(QPalette::Window, Qt::white);
  previewPanel_->setPalette(white);

  // The preview scrolls when the window cannot be as large as the banner.
  scroller_ = new QScrollArea(previewPanel_);
  scroller_->setObjectName(QStringLiteral("PreviewScroller"));
  scroller_->setFrameShape(QFrame::NoFrame);
  // The preview keeps the banner's pixel size instead of being stretched to the viewport, so
  // scroll bars appear when the banner is larger than the viewport.
  scroller_->setWidgetResizable(false);
  scroller_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroller_->setPalette(white);
  preview_ = new TImageControl();
  preview_->setObjectName(QStringLiteral("Preview"));
  preview_->resize(90, 90);
  scroller_->setWidget(preview_);

  buttonPanel_ = new QFrame(this);
  buttonPanel_->setObjectName(QStringLiteral("ButtonPanel"));
  buttonPanel_->setFrameStyle(QFrame::NoFrame);

  saveButton_ = new QPushButton(tr("저 장"), buttonPanel_);
  saveButton_->setObjectName(QStringLiteral("SaveButton"));
  saveButton_->setGeometry(16, kButtonTop, kButtonWidth, kButtonHeight);
  // The button stays disabled until JobFinished has a banner to save.
  saveButton_->setEnabled(false);
  connect(saveButton_, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { SaveClicked(); }); });
  // These keys act only while the button is enabled, so they cannot save during composing or when
  // nothing has been made.
  for (const QKeySequence& keys : {QKeySequence(QKeySequence::Save), QKeySequence(Qt::Key_Return),
                                   QKeySequence(Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this] {
      if (saveButton_->isEnabled()) RunGuarded(this, [this] { SaveClicked(); });
    });
  }

  sizeLine_ = new QLabel(buttonPanel_);
  sizeLine_->setObjectName(QStringLiteral("SizeLine"));
  sizeLine_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // The size line is shown only when resizeEvent finds the window narrower than kNarrowWidth.
  sizeLine_->hide();

  // The first size is for a 90x90 banner: 90 + 24 = 114 wide, and 90 + 73 + 14 = 177 high, since
  // 114 is under kNarrowWidth and so needs the size line.
  const int w = 90 + kBorderWidth;
  const int h = 90 + kBorderHeight + kSizeLineHeight;
  setMinimumSize(90, 90);
  setFixedSize(w, h);
  setGeometry(CentredOnScreen(*this, w, h));
}

TComposerWindow::~TComposerWindow() {
  // Cancelling before clearing lets the running job stop at the frame in hand rather than running
  // on to its end while the clear waits.
  CancelComposing();
  jobs_.clear();  // each waits for its thread
}

void TComposerWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int h = height();
  const bool narrow = w < kNarrowWidth;
  // Below kNarrowWidth the button panel grows by the size line. At width 200 the panel is 49 + 14
  // = 63 high, and the preview panel gets the rest.
  const int panel = kButtonPanelHeight + (narrow ? kSizeLineHeight : 0);
  previewPanel_->setGeometry(0, 0, w, h - panel);
  // The scroll area sits kImageInset inside the sunken panel on every side, so it is 24 narrower
  // and 24 shorter than the panel.
  scroller_->setGeometry(kImageInset, kImageInset, w - 2 * kImageInset,
                         h - panel - 2 * kImageInset);
  buttonPanel_->setGeometry(0, h - panel, w, panel);
  sizeLine_->setGeometry(0, kButtonTop + kButtonHeight + 2, w, kSizeLineHeight);
  sizeLine_->setVisible(narrow);
  // Kept horizontally centred; the division truncates toward zero.
  saveButton_->move((buttonPanel_->width() - saveButton_->width()) / 2, kButtonTop);
}

void TComposerWindow::ShowAndCompose(const TImageSlotList& slots, const TBannerSettings& settings,
                                     const TBannerOutputs& outputs) {
  preview_->resize(settings.Width, settings.Height);
  const auto fit = [&] {
    const QSize largest = LargestClientSize(*this);
    // A side that does not fit gets a scroll bar, which the other side makes room for.
    const int bar = scroller_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller_);
    int w = settings.Width + kBorderWidth;
    // The size line is counted only when the window will be narrower than kNarrowWidth, matching
    // how resizeEvent lays it out.
    int h = settings.Height + kBorderHeight + (w < kNarrowWidth ? kSizeLineHeight : 0);
    if (w > largest.width()) h += bar;
    if (h > largest.height()) w += bar;
    // The vertical bar alone can push the width past the screen. A 770x700 banner on an 800x600
    // area gives w 794, then 811 with the bar, so a horizontal bar appears as well and h gains its
    // room. The second test keeps a width that was already too wide from counting that bar twice.
    if (w > largest.width() && settings.Width + kBorderWidth <= largest.width()) h += bar;
    const QSize client(std::min(w, largest.width()), std::min(h, largest.height()));
    // Comparing before setting skips a resize or move when the second call finds the first guess
    // was right.
    const QRect placed = PlaceOnScreen(*this, client);
    if (size() != client) setFixedSize(client);
    if (geometry() != placed) setGeometry(placed);
  };
  fit();
  show();
  fit();  // the window system may have drawn a frame of another size than guessed
  raise();
  activateWindow();
  ComposeBanner(slots, settings, outputs);
}

void TComposerWindow::ComposeBanner(const TImageSlotList& slots, const TBannerSettings& given,
                                    const TBannerOutputs& outputs) {
  // Any running job is cancelled, and the previous banner, saved or not, is let go before the new
  // composition starts.
  CancelComposing();
  preview_->Clear();
  DropBanner();
  frameCount_ = static_cast<int>(slots.size());
  setWindowTitle(CaptionForProgress(0, frameCount_));
  outputs_ = outputs;
  // Each size to the target's rules; a budget the user set, and a loop count other than the
  // default forever, stand (the check before saving tells where they break a rule).
  const TAdTargetRules& rules = AdTargetRules(outputs.Target);
  TAdTargetChosen chosen;
  // A MaxBytes or LoopCount of 0 counts as not chosen by the user.
  chosen.MaxBytes = given.MaxBytes > 0;
  chosen.LoopCount = given.LoopCount != 0;
  const auto sized = [&](int width, int height) {
    TBannerSettings s = given;
    s.Width = width;
    s.Height = height;
    // With no target, each size keeps the given settings apart from its width and height.
    if (outputs.Target != TAdTarget::atNone) ApplyAdTarget(rules, frameCount_, s, chosen);
    return s;
  };
  const TBannerSettings settings = sized(given.Width, given.Height);
  std::vector<TBannerSettings> extras;
  for (const TBannerSize& size : outputs.ExtraSizes) {
    // An extra size equal to the main one is skipped, so the same banner is not made twice.
    if (size.Width == given.Width && size.Height == given.Height) continue;
    extras.push_back(sized(size.Width, size.Height));
  }
  // This is the budget after the target's rules have been applied; JobFinished writes it into its
  // texts.
  maxBytes_ = settings.MaxBytes;
  saveButton_->setToolTip(QString());
  saveButton_->setEnabled(false);
  // The flag keeps the override cursor pushed only once, however many compositions start before
  // one ends, so the single restore in EndComposing balances it.
  if (!waitCursor_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;
  }
  // Each handler captures this generation and ignores its signals once generation_ has moved on
  // through a new start or a cancel.
  const uint64_t generation = ++generation_;
  framesShown_ = 0;
  auto job = std::make_unique<TBannerJob>(slots, settings, std::move(extras));
  connect(job.get(), &TBannerJob::SizeStarted, this, [this, generation](int index, int count) {
    if (generation != generation_ || job_ == nullptr) return;
    setWindowTitle(tr("다른 크기 만드는 중 %1/%2").arg(index + 1).arg(count));
  });
  // Each frame as the composer finishes it, and the end, queued to this thread; a composition
  // that was stopped or replaced meanwhile shows nothing more.
  connect(job.get(), &TBannerJob::FrameMade, this,
          [this, generation](int index, int, const QImage& frame) {
            RunGuarded(this, [&] { ShowFrame(generation, index, frame); });
          });
  connect(job.get(), &TBannerJob::SearchMade, this,
          [this, generation](int attempt, int frame, int frames) {
            if (generation != generation_ || job_ == nullptr) return;
            setWindowTitle(CaptionForSearch(attempt, frame, frames));
          });
  // The raw pointer is captured rather than read from job_ later, because job_ may point at a
  // newer job by the time Finished arrives.
  TBannerJob* started = job.get();
  // Queued once more, so that the job is released outside its own signal.
  connect(
      job.get(), &TBannerJob::Finished, this,
      [this, started] { RunGuarded(this, [&] { JobFinished(started); }); }, Qt::QueuedConnection);
  // jobs_ owns the job; job_ and lastJob_ only point into it until JobFinished removes it.
  job_ = started;
  lastJob_ = started;
  jobs_.push_back(std::move(job));
}

void TComposerWindow::ShowFrame(uint64_t generation, int index, const QImage& frame) {
  // Both tests are needed, because a finished composition clears job_ without changing
  // generation_.
  if (generation != generation_ || job_ == nullptr) return;
  preview_->ShowImage(frame);
  ++framesShown_;
  setWindowTitle(CaptionForProgress(index + 1, frameCount_));
}

int TComposerWindow::FramesMade() const {
  // While the latest job is still in jobs_ it is asked directly. Once JobFinished has removed it,
  // the count saved in lastFramesMade_ is used instead.
  for (const auto& job : jobs_) {
    if (job.get() == lastJob_) return job->FramesMade();
  }
  return lastFramesMade_;
}

void TComposerWindow::JobFinished(TBannerJob* finished) {
  const auto it = std::find_if(jobs_.begin(), jobs_.end(),
                               [finished](const auto& job) { return job.get() == finished; });
  // A Finished signal for a job no longer in jobs_ does nothing.
  if (it == jobs_.end()) return;
  // The job is moved into a local, so it is destroyed when this function returns, after its
  // results have been read.
  const std::unique_ptr<TBannerJob> done = std::move(*it);
  jobs_.erase(it);
  if (done.get() == lastJob_) lastFramesMade_ = done->FramesMade();
  // A stopped job is only released here. Its errors and results are neither shown nor kept.
  if (done.get() != job_) return;  // a stopped composition has wound down
  job_ = nullptr;
  EndComposing();
  setWindowTitle(tr("완료"));
  // An EAbort ends quietly, and other errors go to HandleException. In both cases the function
  // returns before any banner is kept.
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
    const QString need =
        done->SmallestSize() > 0 ? FileSizeText(done->SmallestSize()) : tr("더 큰 파일");
    lastComposition_ = tr("%1 이하로 만들 수 없음: %2색으로도 %3")
                           .arg(TSettingsWindow::BudgetText(maxBytes_))
                           .arg(kMinBannerColors)
                           .arg(need);
    setWindowTitle(tr("완료 (크기 초과)"));
    saveButton_->setToolTip(lastComposition_);
    Dialogs().ShowMessage(this,
                          tr("배너를 %1 이하로 만들 수 없습니다. 가장 적은 %2색으로도 %3입니다.")
                              .arg(TSettingsWindow::BudgetText(maxBytes_))
                              .arg(kMinBannerColors)
                              .arg(need));
    return;
  }
  bytes_ = done->TakeBytes();
  made_ = done->Choice().Settings;
  extras_ = done->TakeExtras();
  // The preview plays the banner as any viewer would: read from its file's bytes.
  preview_->Play(done->TakePreview());
  const int64_t size = static_cast<int64_t>(bytes_.size());
  colors_ = ColorCountText(done->Choice().Settings);
  // With a budget, the caption also carries the colours. Without one, the colours appear only in
  // the tooltip, the size line and LastComposition.
  if (maxBytes_ > 0) {
    lastComposition_ = tr("%1 이하: %2, %3")
                           .arg(TSettingsWindow::BudgetText(maxBytes_), ChoiceText(done->Choice()),
                                FileSizeText(size));
    setWindowTitle(CaptionForSize(size) + QStringLiteral(" · ") + colors_);
  } else {
    lastComposition_ = QStringLiteral("%1, %2").arg(colors_, FileSizeText(size));
    setWindowTitle(CaptionForSize(size));
  }
  saveButton_->setToolTip(lastComposition_);
  saveButton_->setEnabled(true);
  // Where the caption is cut short, the size and colours are read here and in the main window.
  preview_->setToolTip(BannerLine());
  sizeLine_->setText(BannerLine());
  // The signal is emitted after the tooltip and size line are set, so a listener reading
  // BannerLine already gets the new banner's line.
  Q_EMIT BannerChanged();
}

QString TComposerWindow::BannerLine() const {
  if (bytes_.empty()) return QString();
  return FileSizeText(static_cast<int64_t>(bytes_.size())) + QStringLiteral(" · ") + colors_;
}

void TComposerWindow::DropBanner() {
  // With no banner there is nothing to clear and no signal. extras_ and saved_ are reset only
  // together with bytes_.
  if (bytes_.empty()) return;
  bytes_.clear();
  extras_.clear();
  saved_ = false;
  preview_->setToolTip(QString());
  sizeLine_->clear();
  saveButton_->setEnabled(false);
  Q_EMIT BannerChanged();
}

void TComposerWindow::EndComposing() {
  if (waitCursor_) {
    QApplication::restoreOverrideCursor();
    waitCursor_ = false;
  }
}

void TComposerWindow::CancelComposing() {
  if (job_ != nullptr) {
    // The cancelled job stays in jobs_ until its Finished signal arrives.
    job_->Cancel();
    setWindowTitle(tr("완료"));
  }
  job_ = nullptr;
  // generation_ is raised even when no job is running, so any stray signal from an earlier job is
  // ignored.
  ++generation_;
  EndComposing();
}

QString TComposerWindow::CaptionForProgress(int made, int count) {
  return tr("만드는 중 %1/%2").arg(made).arg(count);
}

QString TComposerWindow::CaptionForSearch(int attempt, int made, int count) {
  return tr("크기 맞추는 중 (시도 %1) %2/%3").arg(attempt).arg(made).arg(count);
}

QString TComposerWindow::ChoiceText(const TBannerBudgetResult& choice) {
  QString text = tr("프레임당 %1").arg(ColorCountText(choice.Settings));
  // Dither is named only when it differs from kMaxBannerDither, and a dither of 0 reads as none.
  if (choice.Settings.Dither != kMaxBannerDither) {
    text += QStringLiteral(", ") + (choice.Settings.Dither == 0
                                        ? tr("디더 없음")
                                        : tr("디더 %1%").arg(choice.Settings.Dither));
  }
  if (choice.Settings.Lossy > 0)
    text += QStringLiteral(", ") + tr("손실 압축 %1").arg(choice.Settings.Lossy);
  if (choice.Settings.Palette == TBannerPalette::bpLab)
    text += QStringLiteral(", ") + tr("CIELAB 팔레트");
  if (choice.Settings.PaletteRefinement > 0) text += QStringLiteral(", ") + tr("팔레트 다듬음");
  // Quality is written only when above 0, with two decimals: 0.9312 becomes 0.93.
  if (choice.Quality > 0) {
    text += QStringLiteral(", ") + tr("닮음 %1 (가장 낮은 프레임 %2)")
                                       .arg(choice.Quality, 0, 'f', 2)
                                       .arg(choice.WorstQuality, 0, 'f', 2);
  }
  return text;
}

QString TComposerWindow::CaptionForSize(int64_t bytes) {
  return tr("완료 (%1)").arg(FileSizeText(bytes));
}

void TComposerWindow::SaveClicked() {
  if (SaveBanner()) close();
}

QString TComposerWindow::SizedFileName(const QString& name, int width, int height) {
  const QFileInfo info(name);
  const QString size = QStringLiteral("-%1x%2").arg(width).arg(height);
  const QString suffix = info.suffix();
  // Without a suffix the whole file name is the base. completeBaseName keeps inner dots, so
  // "a.b.gif" at 300x250 becomes "a.b-300x250.gif", and "banner" becomes "banner-300x250".
  const QString base = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
  const QString file = base + size + (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix);
  return info.dir().filePath(file);
}

QString TComposerWindow::CheckReport(bool* passes) const {
  const TAdTargetRules& rules = AdTargetRules(outputs_.Target);
  QStringList parts;
  bool kept = true;
  // A banner that cannot be measured or checked counts as failing, and its error text goes into
  // the report in place of its lines.
  const auto check = [&](const TBannerSettings& settings, const std::vector<uint8_t>& bytes) {
    const QString name = QStringLiteral("%1x%2").arg(settings.Width).arg(settings.Height);
    try {
      const TBannerMeasures measures = MeasureBannerBytes(bytes);
      const std::vector<TCheckResult> results = CheckBanner(measures, rules);
      kept = kept && CheckPasses(results);
      parts << CheckReportText(name, measures, results);
    } catch (const std::exception& e) {
      kept = false;
      parts << tr("%1: 검사할 수 없습니다 (%2)").arg(name, QString::fromUtf8(e.what()));
    }
  };
  check(made_, bytes_);
  for (const TBannerJob::TExtraBanner& extra : extras_) {
    // Extra sizes that missed their budget are not measured. They fail the report and are named
    // with the smallest size reached, when that is known.
    if (extra.BudgetMissed) {
      kept = false;
      parts << tr("%1x%2: %3 이하로 만들 수 없어 저장하지 않습니다 (가장 작게 %4)")
                   .arg(extra.Settings.Width)
                   .arg(extra.Settings.Height)
                   .arg(TSettingsWindow::BudgetText(extra.Settings.MaxBytes))
                   .arg(extra.SmallestSize > 0 ? FileSizeText(extra.SmallestSize)
                                               : tr("알 수 없음"));
      continue;
    }
    check(extra.Settings, extra.Bytes);
  }
  if (passes != nullptr) *passes = kept;
  // Each size's part is separated from the next by a blank line.
  return parts.join(QStringLiteral("\n\n"));
}

bool TComposerWindow::WriteBanner(const QString& fileName, const std::vector<uint8_t>& bytes) {
  try {
    // Only EStreamError is turned into a message and a false result; any other exception goes on
    // to the caller.
    TAtomicFileStream file(fileName.toStdString());
    file.WriteBuffer(bytes.data(), bytes.size());
    file.Commit();
  } catch (const EStreamError& e) {
    Dialogs().ShowMessage(this, SaveFailureText(fileName, e.what()));
    return false;
  }
  return true;
}

bool TComposerWindow::SaveBanner() {
  if (bytes_.empty()) return false;
  const bool several = !outputs_.ExtraSizes.empty();
  // The check and its confirmation run only with a target or extra sizes. Declining returns false
  // with nothing written.
  if (outputs_.Target != TAdTarget::atNone || several) {
    bool passes = true;
    const QString report = CheckReport(&passes);
    QString title = outputs_.Target == TAdTarget::atNone
                        ? tr("저장할 배너의 검사 결과입니다.")
                        : tr("%1 규칙으로 검사한 결과입니다.")
                              .arg(QString::fromLatin1(AdTargetRules(outputs_.Target).Title));
    title += QLatin1Char(' ') +
             (passes ? tr("저장할까요?") : tr("지키지 못한 규칙이 있습니다. 그래도 저장할까요?"));
    if (several)
      title += QLatin1Char('\n') + tr("크기마다 파일 하나를 저장합니다: 이름-가로x세로.gif");
    if (!Dialogs().ConfirmReport(this, title, report)) return false;
  }
  const std::type_index gifClass(typeid(TGIFImage));
  // The default suffix comes from the extension registered for TGIFImage.
  const QString suffix = QString::fromStdString(TPicture::GraphicExtension(gifClass));
  const QString filter = tr("GIF 그림 (*.gif)");
  const QString fileName = Dialogs().SaveFileName(this, filter, suffix);
  if (fileName.isEmpty()) return false;
  if (!several) {
    if (!WriteBanner(fileName, bytes_)) return false;
  } else {
    // With extra sizes every file gets -WxH in its name, the main one too. Writing stops at the
    // first failure, so files already written stay and saved_ stays false.
    if (!WriteBanner(SizedFileName(fileName, made_.Width, made_.Height), bytes_)) return false;
    for (const TBannerJob::TExtraBanner& extra : extras_) {
      if (extra.BudgetMissed) continue;
      const QString name = SizedFileName(fileName, extra.Settings.Width, extra.Settings.Height);
      if (!WriteBanner(name, extra.Bytes)) return false;
    }
  }
  saved_ = true;
  return true;
}

void TComposerWindow::closeEvent(QCloseEvent* event) {
  if (UnsavedBanner()) {
    switch (Dialogs().AskSave(this, tr("배너를 저장하지 않았습니다. 저장할까요?"))) {
      case TSaveAnswer::Save: {
        bool saved = false;
        // saved stays false unless SaveBanner returns true, and in any other case the close is
        // refused and the window stays open.
        RunGuarded(this, [&] { saved = SaveBanner(); });
        if (saved) break;
        event->ignore();
        return;
      }
      case TSaveAnswer::DontSave:
        DropBanner();
        break;
      case TSaveAnswer::Cancel:
        event->ignore();
        return;
    }
  }
  // Closing cancels composing but keeps the bytes of a banner that was saved or answered with
  // Save, so the save button is enabled again when the window is next shown. After DontSave there
  // are no bytes, and it stays disabled.
  preview_->Clear();
  CancelComposing();
  saveButton_->setEnabled(!bytes_.empty());
  QWidget::closeEvent(event);
}

}  // namespace zazav
