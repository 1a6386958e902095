#include "app/banner_strip.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdio>

#include "app/banner_host_setting.h"
#include "app/banner_page_rules.h"
#include "app/dialogs.h"

namespace zazav {
namespace {

constexpr char kHostVariable[] = "ZAZAV_BANNER_HOST";

// The root element's markup and the address of the document it belongs to, read together so
// that both come from the same document. Runs apart from the page's own scripts.
constexpr char kReadDocument[] =
    "(function () {"
    "  var root = document.documentElement;"
    "  return [String(location.href), root ? root.outerHTML : ''];"
    "})()";

// Page texts shown in a message are cut to this length.
constexpr qsizetype kShownTextLength = 200;

// Chromium refuses to start as root with its sandbox on, and the engine then ends the process.
bool SandboxRefusesUser() {
  if (::geteuid() != 0) return false;
  if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return false;
  const QStringList flags =
      qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(u' ', Qt::SkipEmptyParts);
  return !flags.contains(QStringLiteral("--no-sandbox"));
}

void Notice(const QString& text) {
  std::fprintf(stderr, "zazav: %s\n", text.toLocal8Bit().constData());
}

QString Shown(const QString& text) {
  QString shown = text.left(kShownTextLength);
  for (QChar& c : shown) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u' ';
  }
  return text.size() > kShownTextLength ? shown + QChar(0x2026) : shown;
}

// A banner has no business opening dialogs over the program.
class TBannerPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
    return false;
  }
};

}  // namespace

void PrepareBannerStripEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QString BannerHostSetting() {
  if (qEnvironmentVariableIsSet(kHostVariable)) return qEnvironmentVariable(kHostVariable);
  return QStringLiteral(ZAZAV_BUILT_IN_BANNER_HOST);
}

TBannerStrip::TBannerStrip(QWidget* parent) : QWidget(parent) {
  const QString host = BannerHostSetting();
  if (host.isEmpty()) return;
  pageAddress_ = BannerPageAddress(host);
  if (pageAddress_.isEmpty()) {
    Notice(QStringLiteral(
               "the banner host \"%1\" is not a host name with an optional port; the banner strip "
               "stays blank")
               .arg(Shown(host)));
    return;
  }
  if (SandboxRefusesUser()) {
    Notice(QStringLiteral(
        "running as root, where the browser engine cannot start with its sandbox on; the "
        "banner strip is left out (set QTWEBENGINE_DISABLE_SANDBOX=1 to show it)"));
    return;
  }
  view_ = new QWebEngineView(this);
  view_->setPage(new TBannerPage(view_));
  QWebEngineSettings* settings = view_->settings();
  settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  // The page's title is never taken over as a window caption: nothing listens to titleChanged.
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  connect(view_, &QWebEngineView::loadFinished, this, &TBannerStrip::HandleLoadFinished);
}

void TBannerStrip::Start() {
  if (view_ != nullptr) view_->load(pageAddress_);
}

void TBannerStrip::HandleLoadFinished(bool ok) {
  if (!ok) {
    Q_EMIT DocumentHandled(view_->url(), false);
    return;
  }
  QPointer<TBannerStrip> self(this);
  view_->page()->runJavaScript(QString::fromLatin1(kReadDocument),
                               QWebEngineScript::ApplicationWorld, [self](const QVariant& result) {
                                 if (!self) return;
                                 const QVariantList parts = result.toList();
                                 if (parts.size() != 2) {
                                   Q_EMIT self->DocumentHandled(self->view_->url(), false);
                                   return;
                                 }
                                 self->ExamineDocument(QUrl(parts[0].toString()),
                                                       parts[1].toString());
                               });
}

void TBannerStrip::ExamineDocument(const QUrl& url, const QString& markup) {
  // Only the banner server steers the program; a page elsewhere (reached by a click in the
  // strip, or by a redirect) is shown but not obeyed.
  if (!IsSameOrigin(url, pageAddress_)) {
    Q_EMIT DocumentHandled(url, false);
    return;
  }
  const BannerMarkers markers = ReadBannerMarkers(markup);
  if (!markers.address.isEmpty()) {
    const std::optional<QUrl> address = CheckBannerAddress(markers.address);
    if (!address) {
      ShowMessage(
          tr("배너가 요청한 주소는 열 수 없는 주소입니다 (http 또는 https 주소만 열립니다):\n%1")
              .arg(Shown(markers.address)));
      Q_EMIT DocumentHandled(url, true);
      return;
    }
    if (!QDesktopServices::openUrl(*address)) {
      ShowMessage(tr("웹 브라우저를 열지 못했습니다:\n%1").arg(Shown(markers.address)));
      Q_EMIT DocumentHandled(url, true);
      return;
    }
    window()->close();
  }
  if (!markers.height.isEmpty()) {
    const std::optional<int> height = CheckStripHeight(markers.height, ScreenHeight());
    if (!height) {
      ShowMessage(tr("배너 높이 \"%1\"은(는) 0부터 화면 높이(%2)까지의 정수가 아닙니다.")
                      .arg(Shown(markers.height), QString::number(ScreenHeight())));
      Q_EMIT DocumentHandled(url, true);
      return;
    }
    ApplyHeight(*height);
  }
  Q_EMIT DocumentHandled(url, true);
}

void TBannerStrip::ApplyHeight(int height) {
  QWidget* w = window();
  resize(width(), height);
  if (w == this) return;
  const int clientHeight = mapTo(w, QPoint(0, 0)).y() + height + kClientBelowStrip;
  const int frameHeight = w->frameGeometry().height() - w->geometry().height();
  w->setFixedHeight(clientHeight);
  // Re-centred vertically on its screen; the left edge stays.
  const QRect screen = w->screen()->geometry();
  w->move(w->pos().x(), screen.y() + (screen.height() - (clientHeight + frameHeight)) / 2);
}

int TBannerStrip::ScreenHeight() const {
  return window()->screen()->geometry().height();
}

void TBannerStrip::ShowMessage(const QString& text) {
  Dialogs().ShowMessage(window(), text);
}

}  // namespace zazav
