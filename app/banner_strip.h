// The web banner strip along the bottom of the main window: a page of the banner server whose
// marker comments may set the strip's height or send the user's browser to an address.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QWebEngineView;

namespace zazav {

// Call once before the application object exists in a program that shows a banner strip.
void PrepareBannerStripEngine();

// The banner server ("name" or "name:port"): ZAZAV_BANNER_HOST from the environment when it is
// set (even to an empty text), otherwise the host the program was built with (often none).
QString BannerHostSetting();

// The strip. Placed by its window (at 8,240, 417 x 33 in the main window); the window keeps 9
// pixels of client area below it. With no host, a host that is not of the form above, or as root
// with the browser engine's sandbox still on (the engine would end the process), the strip is a
// blank area of the same size and the program makes no request at all.
class TBannerStrip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientBelowStrip = 9;

  explicit TBannerStrip(QWidget* parent);

  // Starts loading the banner page (asynchronously; the window stays usable).
  void Start();

  // The banner page's address; empty when no host is set.
  QUrl PageAddress() const { return pageAddress_; }
  // The browser view, or null when the strip is left out.
  QWebEngineView* View() const { return view_; }

 Q_SIGNALS:
  // A document of the strip has finished loading and its markers were dealt with (`examined` is
  // false for a failed load and for a page of another origin, whose markers are not read).
  void DocumentHandled(const QUrl& url, bool examined);

 private:
  void HandleLoadFinished(bool ok);
  void ExamineDocument(const QUrl& url, const QString& markup);
  void ApplyHeight(int height);
  int ScreenHeight() const;
  void ShowMessage(const QString& text);

  QUrl pageAddress_;
  QWebEngineView* view_ = nullptr;
};

}  // namespace zazav
