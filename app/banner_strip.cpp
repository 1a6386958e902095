#include "app/banner_strip.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/banner_host_setting.h"
#include "app/banner_page_rules.h"
#include "app/dialogs.h"
#include "app/screen_fit.h"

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

// Hands an address to the user's browser when it passes the same checks as an address marker.
void OpenInUserBrowser(const QUrl& url) {
  const std::optional<QUrl> address = CheckBannerAddress(url.toString(QUrl::FullyEncoded));
  if (!address) {
    Notice(
        QStringLiteral("the banner strip's link \"%1\" is not an http or https address; it is not "
                       "opened")
            .arg(Shown(url.toString())));
    return;
  }
  if (!QDesktopServices::openUrl(*address)) {
    Notice(QStringLiteral("the web browser could not be started for \"%1\"")
               .arg(Shown(address->toString())));
  }
}

// A banner has no business opening dialogs over the program. Its links that open a new window or
// lead away from the banner server go to the user's browser; the strip stays on its page.
class TBannerPage : public QWebEnginePage {
 public:
  TBannerPage(const QUrl& bannerPage, QObject* parent)
      : QWebEnginePage(parent), bannerPage_(bannerPage) {
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [](QWebEngineNewWindowRequest& request) { OpenInUserBrowser(request.requestedUrl()); });
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (type == NavigationTypeLinkClicked && isMainFrame && !IsSameOrigin(url, bannerPage_)) {
      OpenInUserBrowser(url);
      return false;
    }
    return true;
  }
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
    return false;
  }

 private:
  QUrl bannerPage_;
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
        "running as root, where the browser engine cannot start with its sandbox on "
        "(QTWEBENGINE_DISABLE_SANDBOX is not set); the banner strip is left out: start zazav as "
        "an ordinary user to show it"));
    return;
  }
  view_ = new QWebEngineView(this);
  view_->setPage(new TBannerPage(pageAddress_, view_));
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
      // Nothing the user can do about it: said on stderr, not in a box.
      Notice(QStringLiteral("the banner height \"%1\" is not a whole number from 0 to the screen "
                            "height (%2); the strip keeps its height")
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
  if (w == this) {
    resize(width(), height);
    return;
  }
  const int above = mapTo(w, QPoint(0, 0)).y();
  // No taller than lets the whole window, frame and buttons included, fit on the screen.
  height = std::clamp(LargestClientSize(*w).height() - above - kClientBelowStrip, 0, height);
  resize(width(), height);
  const int clientHeight = above + height + kClientBelowStrip;
  const int frameHeight = w->frameGeometry().height() - w->geometry().height();
  w->setFixedHeight(clientHeight);
  // Re-centred vertically on its screen; the left edge stays, and the window on the available
  // area.
  const QRect screen = w->screen()->geometry();
  const QRect area = AvailableArea(*w);
  const int top = screen.y() + (screen.height() - (clientHeight + frameHeight)) / 2;
  w->move(w->pos().x(),
          std::clamp(top, area.y(),
                     std::max(area.y(), area.bottom() + 1 - clientHeight - frameHeight)));
}

int TBannerStrip::ScreenHeight() const {
  return window()->screen()->geometry().height();
}

void TBannerStrip::ShowMessage(const QString& text) {
  Dialogs().ShowMessage(window(), text);
}

}  // namespace zazav
