// zazav: the banner maker's windows. `zazav FILE...` starts with the files collected as a drop
// of them would; `zazav --version` prints the version and opens no window.
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "app/banner_strip.h"
#include "app/composer_window.h"
#include "app/main_window.h"
#include "app/settings_store.h"
#include "app/translations.h"
#include "app/window_icon.h"
#include "gif/gif_image.h"
#include "platform/jpeg.h"

int main(int argc, char** argv) {
  using namespace zazav;
  // Answered before the application object exists: no display, no window, no browser engine.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("zazav " ZAZAV_VERSION);
    return 0;
  }
  RegisterGIFFormat();
  RegisterJPEGFormat();
  PrepareBannerStripEngine();
  TZazavApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zazav"));
  QApplication::setWindowIcon(ZazavIcon());
  // English windows for an English locale; otherwise Korean ones, with Qt's texts in Korean too.
  if (!InstallTranslations()) LoadQtTranslations(app);
  InstallEventLoopHooks();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    GIFAutoDitherDisplay = DisplayIsLowColor(screen->depth(), 1);
  }

  TSettingsStore settings(TSettingsStore::DefaultPath());
  TMainWindow mainWindow;
  TComposerWindow composer;
  mainWindow.SetComposer(&composer);
  mainWindow.SetSettingsStore(&settings);
  mainWindow.show();

  const QStringList files = QApplication::arguments().mid(1);
  if (!files.isEmpty()) {
    QTimer::singleShot(0, &mainWindow, [&mainWindow, files] {
      RunGuarded(&mainWindow, [&] { mainWindow.AddFiles(files); });
    });
  }
  return QApplication::exec();
}
