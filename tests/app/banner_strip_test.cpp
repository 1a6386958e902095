// The banner strip in its window, against a local banner server: what the page's markers do to
// the window, and what they are not allowed to do.
#include "app/banner_strip.h"

#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QWebEngineView>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/dialogs.h"
#include "app/main_window.h"
#include "local_http_server.h"

using namespace zazav;

namespace {

constexpr int kWaitMs = 30000;
const QString kBannerPath = QStringLiteral("/banner/mavrel.php?VER=20060227");
constexpr QRect kStripAtStart(8, 240, 417, 33);

// The main window, shown, its strip loading the banner page.
struct StripWindow {
  std::unique_ptr<TMainWindow> window;
  TBannerStrip* strip = nullptr;
};

StripWindow OpenWindow() {
  StripWindow w;
  w.window = std::make_unique<TMainWindow>();
  w.strip = w.window->BannerStrip();
  w.window->show();
  return w;
}

// Waits (at most kWaitMs in all) until the strip has dealt with a document whose address starts
// with urlPrefix; `examined` receives whether its markers were read.
bool WaitForDocument(QSignalSpy& spy, const QString& urlPrefix, bool* examined = nullptr) {
  const QDeadlineTimer deadline(kWaitMs);
  for (;;) {
    while (!spy.isEmpty()) {
      const QList<QVariant> args = spy.takeFirst();
      if (args[0].toUrl().toString().startsWith(urlPrefix)) {
        if (examined != nullptr) *examined = args[1].toBool();
        return true;
      }
    }
    if (deadline.hasExpired() || !spy.wait(static_cast<int>(deadline.remainingTime())))
      return false;
  }
}

// Stands in for the user's browser: records the addresses it is asked to open.
class TOpenedUrls : public QObject {
  Q_OBJECT

 public:
  QStringList urls;

 public Q_SLOTS:
  void Open(const QUrl& url) { urls << url.toString(); }
};

// A banner page with `body` inside its root element.
QByteArray Page(const char* body) {
  return QByteArray("<html><body>") + body + "</body></html>";
}

// Messages shown to the user since the last call.
QStringList shownMessages;

QStringList TakeMessages() {
  return std::exchange(shownMessages, {});
}

// The window's place after the strip became `stripHeight` high: client h + 249, left edge kept,
// centred vertically on the screen.
QRect ExpectedGeometry(const QRect& before, QWidget* window, int stripHeight) {
  const int client = stripHeight + 249;
  const int frame = window->frameGeometry().height() - window->geometry().height();
  const QRect screen = window->screen()->geometry();
  const int top = screen.y() + (screen.height() - (client + frame)) / 2;
  return QRect(before.x(), top + (window->geometry().y() - window->frameGeometry().y()),
               before.width(), client);
}

}  // namespace

class BannerStripTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    Dialogs().ShowMessage = [](QWidget*, const QString& text) { shownMessages << text; };
  }

  void init() {
    TakeMessages();
    QVERIFY(server_.IsListening());
    qputenv("ZAZAV_BANNER_HOST", server_.Host().toLatin1());
    server_.SetPage(kBannerPath, "<html><body>banner</body></html>");
  }

  void loadsTheBannerPageWithoutBlockingTheWindow() {
    const qsizetype before = server_.Requests().size();
    StripWindow w = OpenWindow();
    QSignalSpy spy(w.strip, &TBannerStrip::DocumentHandled);
    QVERIFY(w.window->isVisible());
    QCOMPARE(spy.count(), 0);  // the page comes later; the window is there at once
    bool examined = false;
    QVERIFY(WaitForDocument(spy, server_.Url(kBannerPath), &examined));
    QVERIFY(examined);
    QCOMPARE(server_.Requests().mid(before), QStringList{kBannerPath});
    QCOMPARE(w.strip->geometry(), kStripAtStart);
  }

  void markers_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("stripHeight");  // 33: unchanged; -1: as high as the screen allows
    QTest::addColumn<QString>("message");  // a text of the message shown; empty: none
    QTest::newRow("height with blanks") << Page("x<!-- HEIGHT:[ 120 ] -->") << 120 << "";
    QTest::newRow("zero height") << Page("<!-- HEIGHT:[0] -->") << 0 << "";
    QTest::newRow("blank address ignored")
        << Page("<!-- URL:[   ] --><!-- HEIGHT:[60] -->") << 60 << "";
    QTest::newRow("lower-case marker ignored") << Page("<!-- height:[60] -->") << 33 << "";
    QTest::newRow("two height markers: the first")
        << Page("<p><!-- HEIGHT:[50] --></p><p><!-- HEIGHT:[70] --></p>") << 50 << "";
    QTest::newRow("marker before the root element not seen")
        << QByteArray("<!-- HEIGHT:[60] --><html><body>x</body></html>") << 33 << "";
    QTest::newRow("marker without its end") << Page("<!-- HEIGHT:[60 -->") << 33 << "";
    // Heights the program cannot use are refused on stderr, without a box in front of the user.
    QTest::newRow("height not a number") << Page("<!-- HEIGHT:[12a] -->") << 33 << "";
    QTest::newRow("height below 0") << Page("<!-- HEIGHT:[-5] -->") << 33 << "";
    QTest::newRow("height above the screen") << Page("<!-- HEIGHT:[100000] -->") << 33 << "";
    QTest::newRow("height of markup") << Page("<!-- HEIGHT:[<b>1</b>] -->") << 33 << "";
    // A height the screen has but the window, with its controls above the strip, has not.
    QTest::newRow("height clamped to fit the screen") << Page("<!-- HEIGHT:[790] -->") << -1 << "";
    QTest::newRow("javascript: address refused, height not applied")
        << Page("<!-- URL:[javascript:alert(1)] --><!-- HEIGHT:[60] -->") << 33
        << "javascript:alert(1)";
    QTest::newRow("file: address refused")
        << Page("<!-- URL:[file:///etc/passwd] -->") << 33 << "file:///etc/passwd";
    QTest::newRow("relative address refused")
        << Page("<!-- URL:[/banner/other.php] -->") << 33 << "/banner/other.php";
    // The offscreen platform has no desktop opener: the browser cannot be opened.
    QTest::newRow("browser cannot be opened: window stays, height not applied")
        << Page("<!-- URL:[https://example.com/offer] --><!-- HEIGHT:[60] -->") << 33
        << "웹 브라우저를 열지 못했습니다";
  }
  void markers() {
    QFETCH(QByteArray, page);
    QFETCH(int, stripHeight);
    QFETCH(QString, message);
    server_.SetPage(kBannerPath, page);
    StripWindow w = OpenWindow();
    const QRect before = w.window->geometry();
    QSignalSpy spy(w.strip, &TBannerStrip::DocumentHandled);
    QVERIFY(WaitForDocument(spy, server_.Url(kBannerPath)));

    QVERIFY(w.window->isVisible());
    const QRect area = w.window->screen()->availableGeometry();
    if (stripHeight == -1) {
      const int frame = w.window->frameGeometry().height() - w.window->geometry().height();
      stripHeight = area.height() - frame - 249;
    }
    QVERIFY(area.contains(w.window->frameGeometry()));
    QCOMPARE(w.strip->geometry(), QRect(kStripAtStart.topLeft(), QSize(417, stripHeight)));
    QCOMPARE(w.window->geometry(),
             stripHeight == 33 ? before : ExpectedGeometry(before, w.window.get(), stripHeight));
    const QStringList messages = TakeMessages();
    if (message.isEmpty()) {
      QCOMPARE(messages, QStringList());
    } else {
      QCOMPARE(messages.size(), 1);
      QVERIFY2(messages[0].contains(message), qPrintable(messages[0]));
    }
  }

  void laterPage_data() {
    QTest::addColumn<bool>("sameServer");
    QTest::addColumn<int>("stripHeight");
    QTest::newRow("another page of the banner server is obeyed") << true << 90;
    QTest::newRow("a page of another origin is ignored") << false << 33;
  }
  void laterPage() {
    QFETCH(bool, sameServer);
    QFETCH(int, stripHeight);
    LocalHttpServer elsewhere;
    QVERIFY(elsewhere.IsListening());
    const QByteArray markers = "<html><!-- HEIGHT:[90] --></html>";
    const QByteArray steering =
        "<html><!-- URL:[javascript:alert(1)] --><!-- HEIGHT:[90] --></html>";
    server_.SetPage("/later.html", markers);
    elsewhere.SetPage("/later.html", steering);
    StripWindow w = OpenWindow();
    QSignalSpy spy(w.strip, &TBannerStrip::DocumentHandled);
    QVERIFY(WaitForDocument(spy, server_.Url(kBannerPath)));

    // As if the user followed a link inside the strip.
    const QString later = (sameServer ? server_ : elsewhere).Url("/later.html");
    w.strip->View()->load(QUrl(later));
    bool examined = false;
    QVERIFY(WaitForDocument(spy, later, &examined));
    QCOMPARE(examined, sameServer);
    QCOMPARE(w.strip->height(), stripHeight);
    QCOMPARE(TakeMessages(), QStringList());
    QVERIFY(w.window->isVisible());
  }

  // Links in the strip: one that opens a new window or leaves the banner server goes to the
  // user's browser (http and https only) and the strip stays on its page; one to another page of
  // the banner server opens in the strip.
  void linkRouting_data() {
    QTest::addColumn<int>("link");
    QTest::addColumn<QString>("opened");     // what the browser is asked to open; empty: nothing
    QTest::addColumn<QString>("stripPage");  // the page the strip shows afterwards
    QTest::newRow("new window") << 0 << "http://example.com/new" << kBannerPath;
    QTest::newRow("another origin") << 1 << "ELSEWHERE/away.html" << kBannerPath;
    QTest::newRow("new window, same server") << 2 << "SERVER/later.html" << kBannerPath;
    QTest::newRow("same server") << 3 << ""
                                 << "/later.html";
  }
  void linkRouting() {
    QFETCH(int, link);
    QFETCH(QString, opened);
    QFETCH(QString, stripPage);
    LocalHttpServer elsewhere;
    QVERIFY(elsewhere.IsListening());
    opened.replace("ELSEWHERE", "http://" + elsewhere.Host());
    opened.replace("SERVER", "http://" + server_.Host());
    // Four links side by side, each 100 pixels wide and as high as the strip.
    const QByteArray links =
        "<a target=_blank href='http://example.com/new'>new</a>"
        "<a href='" +
        elsewhere.Url("/away.html").toUtf8() +
        "'>away</a>"
        "<a target=_blank href='/later.html'>later</a>"
        "<a href='/later.html'>later</a>";
    server_.SetPage(kBannerPath,
                    "<html><head><style>body{margin:0} a{display:block;float:left;width:100px;"
                    "height:33px}</style></head><body>" +
                        links + "</body></html>");
    server_.SetPage("/later.html", "<html><body>later</body></html>");
    elsewhere.SetPage("/away.html", "<html><body>away</body></html>");
    TOpenedUrls browser;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "Open");
    StripWindow w = OpenWindow();
    QSignalSpy spy(w.strip, &TBannerStrip::DocumentHandled);
    QVERIFY(WaitForDocument(spy, server_.Url(kBannerPath)));
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QWidget* input = w.strip->View()->focusProxy();
    QVERIFY(input != nullptr);
    // A busy machine may take the click before the page takes input: clicked again until it acts.
    const auto acted = [&] {
      return !browser.urls.isEmpty() ||
             w.strip->View()->url().toString() != server_.Url(kBannerPath);
    };
    for (int attempt = 0; attempt < 10 && !acted(); ++attempt) {
      QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(100 * link + 50, 16));
      for (int i = 0; i < 20 && !acted(); ++i) QTest::qWait(50);
    }
    if (!opened.isEmpty()) {
      QTRY_COMPARE_WITH_TIMEOUT(browser.urls, QStringList{opened}, 10000);
    } else {
      QVERIFY(WaitForDocument(spy, server_.Url(stripPage)));
    }
    QTest::qWait(300);
    QCOMPARE(w.strip->View()->url().toString(), server_.Url(stripPage));
    QCOMPARE(browser.urls, opened.isEmpty() ? QStringList() : QStringList{opened});
    QVERIFY(w.window->isVisible());
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  }

  void serverDownChangesNothing() {
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    qputenv("ZAZAV_BANNER_HOST", host.toLatin1());
    StripWindow w = OpenWindow();
    const QRect before = w.window->geometry();
    QSignalSpy spy(w.strip, &TBannerStrip::DocumentHandled);
    QVERIFY(w.window->isVisible());
    bool examined = true;
    QVERIFY(WaitForDocument(spy, "http://" + host, &examined));
    QVERIFY(!examined);
    QCOMPARE(w.window->geometry(), before);
    QCOMPARE(w.strip->geometry(), kStripAtStart);
    QCOMPARE(TakeMessages(), QStringList());
  }

  void stripLeftBlank_data() {
    QTest::addColumn<QByteArray>("host");
    QTest::newRow("no host set") << QByteArray();
    QTest::newRow("host with a path") << QByteArray("127.0.0.1:1/elsewhere");
  }
  void stripLeftBlank() {
    QFETCH(QByteArray, host);
    qputenv("ZAZAV_BANNER_HOST", host);
    StripWindow w = OpenWindow();
    QVERIFY(w.strip->View() == nullptr);  // no browser engine, so no request at all
    QCOMPARE(w.strip->geometry(), kStripAtStart);
    QVERIFY(w.window->isVisible());
  }

  void rootWithSandboxLeavesStripOut() {
    if (::geteuid() != 0) QSKIP("needs root");
    const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QTemporaryFile err;
    QVERIFY(err.open());
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(err.handle(), STDERR_FILENO);
    StripWindow w = OpenWindow();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);

    QVERIFY(w.strip->View() == nullptr);
    QCOMPARE(w.strip->geometry(), kStripAtStart);
    QVERIFY(w.window->isVisible());
    QFile log(err.fileName());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QCOMPARE(text.count('\n'), 1);
    QVERIFY2(text.contains("root") && text.contains("QTWEBENGINE_DISABLE_SANDBOX"), text);
  }

  // On a bare X session Qt hands the address to xdg-open; a stub first on PATH records it.
  void openerReceivesAddress() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
      QSKIP("needs an X session (run under Xvfb); the offscreen platform has no desktop opener");
    }
    QTemporaryDir stub;
    QVERIFY(stub.isValid());
    const QString log = stub.filePath("opened.txt");
    QFile opener(stub.filePath("xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log.toUtf8() + "'\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", stub.path().toUtf8() + ":" + qgetenv("PATH"));

    server_.SetPage(
        kBannerPath,
        "<html><!-- URL:[ https://example.com/offer?id=7 ] --><!-- HEIGHT:[60] --></html>");
    StripWindow w = OpenWindow();
    QSignalSpy spy(w.strip, &TBannerStrip::DocumentHandled);
    QVERIFY(WaitForDocument(spy, server_.Url(kBannerPath)));
    QVERIFY(!w.window->isVisible());  // closed
    QCOMPARE(w.strip->height(), 60);  // the height is applied too
    QCOMPARE(w.window->height(), 309);
    QCOMPARE(TakeMessages(), QStringList());
    QFile opened(log);
    QTRY_VERIFY_WITH_TIMEOUT(opened.exists() && opened.size() > 0, 10000);
    QVERIFY(opened.open(QIODevice::ReadOnly));
    QCOMPARE(opened.readAll(), QByteArray("https://example.com/offer?id=7\n"));
  }

 private:
  LocalHttpServer server_;
};

int main(int argc, char** argv) {
  PrepareBannerStripEngine();
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);  // the tests close windows
  BannerStripTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "banner_strip_test.moc"
