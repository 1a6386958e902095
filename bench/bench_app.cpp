// The application's responsiveness and memory, measured on the windows themselves (offscreen
// platform unless another is set): how soon the first frame shows after the finish button, the
// longest time the user-interface thread is busy while 40 pictures compose at 999 x 999, and,
// with a large photo given:
//  - while the main window loads it 40 times (as a drop would), the longest time the
//    user-interface thread is busy (goal 50 ms), how soon a click on the add button opens its
//    dialog (goal 500 ms), whether the thumbnails arrive in order as they are ready, and the
//    peak memory of loading and composing them (goal 600 MB);
//  - composing the 40 at 999 x 999 in the window against zazav-cli compose in this process, on
//    the same machine at the same time (goal at most 1.2 x), and the first frame (goal 150 ms);
// and the resident size after 20 compositions of 40 x 999 x 999 against after the first (goal
// within 10 %).
// Usage: bench_app [JPEG]  (JPEG: e.g. a 4000 x 3000 photo; without one that part is skipped)
#include <sys/resource.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/composer_window.h"
#include "app/dialogs.h"
#include "app/image_slots.h"
#include "app/main_window.h"
#include "app/picture_control.h"
#include "cli/cli.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/jpeg.h"
#include "support/pictures.h"

using namespace zazav;

namespace {

TImageSlotList TestPictures(const QTemporaryDir& dir, int count, int side) {
  TImageSlotList slots;
  for (int i = 0; i < count; ++i) {
    const std::string path = dir.filePath(QStringLiteral("%1.bmp").arg(i)).toStdString();
    BandedPicture(side, side, i)->SaveToFile(path);
    slots.push_back(TImageSlot::Load(path));
  }
  return slots;
}

TBannerSettings Banner(int side) {
  TBannerSettings s;
  s.Width = side;
  s.Height = side;
  return s;
}

// Handles events until something changes, sleeping in between as the application's event loop
// does: a loop that polls would take a processor from the composer's workers.
void WaitForEvents() {
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Handles events for about ms milliseconds (deferred deletions included).
void WaitForEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
  }
}

void WaitUntilDone(TComposerWindow& form) {
  while (form.Composing()) WaitForEvents();
}

// Milliseconds from the start of composing until the first frame is shown.
double FirstFrameMs(TComposerWindow& form, const TImageSlotList& slots, int side) {
  QElapsedTimer clock;
  clock.start();
  form.ShowAndCompose(slots, Banner(side));
  while (form.FramesShown() == 0 && form.Composing()) WaitForEvents();
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  WaitUntilDone(form);
  return ms;
}

// Ticks of a 2 ms timer on the user-interface thread: the longest gap between two ticks is the
// longest time that thread was busy at once.
class TBusyGapMeter {
 public:
  TBusyGapMeter() {
    clock_.start();
    last_ = clock_.nsecsElapsed();
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      worst_ = std::max(worst_, now - last_);
      last_ = now;
    });
  }
  void Start() { timer_.start(2); }
  void Stop() { timer_.stop(); }
  // Work started by the caller before this point is not counted as a gap.
  void Mark() { last_ = clock_.nsecsElapsed(); }
  double ElapsedMs() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }
  double WorstMs() const { return static_cast<double>(worst_) / 1e6; }

 private:
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 worst_ = 0;
  QTimer timer_;
};

// The longest gap between ticks of a 2 ms timer while composing: how long the user-interface
// thread was busy at a time.
double LongestBusyMs(TComposerWindow& form, const TImageSlotList& slots, int side,
                     double* totalMs) {
  TBusyGapMeter meter;
  meter.Start();
  form.ShowAndCompose(slots, Banner(side));
  meter.Mark();
  WaitUntilDone(form);
  *totalMs = meter.ElapsedMs();
  return meter.WorstMs();
}

// The resident set size now, in megabytes (what the process holds, not its peak).
double ResidentMegabytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  long pages = 0, resident = 0;
  const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  if (read != 2) return 0;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Composes the pictures rounds times in the window as a user would (finish, then close the
// composer without saving) and prints the resident size after the first and the last: memory
// that is not given back grows with every round.
void ResidentAfterCompositions(TComposerWindow& form, const TImageSlotList& slots, int side,
                               int rounds) {
  double first = 0, last = 0, most = 0;
  for (int round = 0; round < rounds; ++round) {
    form.ShowAndCompose(slots, Banner(side));
    WaitUntilDone(form);
    form.DropBanner();
    form.close();
    WaitForEventsFor(50);
    last = ResidentMegabytes();
    if (round == 0) first = last;
    most = std::max(most, last);
  }
  std::printf(
      "resident size after composing 40 x %d x %d: %.0f MB after the first, %.0f MB after the "
      "%dth (%+.1f %%, largest %.0f MB; goal within 10 %%)\n",
      side, side, first, last, rounds, (last - first) * 100 / first, most);
}

long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

QElapsedTimer& DialogClock() {
  static QElapsedTimer clock;
  return clock;
}
qint64 dialogOpenedNs = -1;

void BenchPhotos(const QString& photo, const QTemporaryDir& dir, TComposerWindow& composer) {
  // 40 names for the photo, so that the order of the thumbnails can be told.
  QStringList files;
  for (int i = 0; i < 40; ++i) {
    const QString name =
        dir.filePath(QStringLiteral("photo%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
    QFile::link(QFileInfo(photo).absoluteFilePath(), name);
    files << name;
  }
  const long before = PeakMegabytes();
  TMainWindow mainWindow;
  mainWindow.SetComposer(&composer);
  mainWindow.show();
  Dialogs().ShowMessage = [](QWidget*, const QString& text) {
    std::printf("message: %s\n", text.toUtf8().constData());
  };
  Dialogs().Ask = [](QWidget*, const QString&) { return true; };
  Dialogs().OpenFileNames = [](QWidget*, const QString&, const QString&) {
    dialogOpenedNs = DialogClock().nsecsElapsed();
    return QStringList();
  };
  TBusyGapMeter meter;
  // Each time the grid grows: the pictures so far must be the first files, in order.
  bool inOrder = true;
  int seen = 0;
  double firstThumbMs = -1;
  QTimer watch;
  const auto check = [&] {
    const int count = mainWindow.ImageCount();
    if (count == seen) return;
    if (firstThumbMs < 0) firstThumbMs = meter.ElapsedMs();
    for (int i = seen; i < count; ++i) {
      inOrder = inOrder && mainWindow.ImageSlots()[static_cast<size_t>(i)]->FileName() ==
                               files[i].toStdString();
    }
    seen = count;
  };
  QObject::connect(&watch, &QTimer::timeout, check);
  meter.Start();
  watch.start(1);
  mainWindow.AddFiles(files);
  meter.Mark();
  // A click on the add button a while into the loading.
  QTimer::singleShot(300, &mainWindow, [&mainWindow] {
    DialogClock().start();
    QMetaObject::invokeMethod(
        mainWindow.findChild<QPushButton*>(QStringLiteral("AddPicturesButton")), "click",
        Qt::QueuedConnection);
  });
  while (mainWindow.Loading() || dialogOpenedNs < 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  const double loadMs = meter.ElapsedMs();
  meter.Stop();
  watch.stop();
  check();  // the last pictures may have come after the last tick
  std::printf(
      "loading 40 x %d x %d photos: %.0f ms in all, first thumbnail after %.0f ms, in order: %s; "
      "user-interface thread busy at most %.1f ms at a time (goal 50); the add button's dialog "
      "opened %.1f ms after the click (goal 500)\n",
      mainWindow.ImageSlots()[0]->Width(), mainWindow.ImageSlots()[0]->Height(), loadMs,
      firstThumbMs, inOrder && seen == 40 ? "yes" : "NO", meter.WorstMs(),
      static_cast<double>(dialogOpenedNs) / 1e6);
  const long loaded = PeakMegabytes();

  // Composing them at 999 x 999: in the window, then as zazav-cli compose does, in turns.
  double windowMs = 1e300;
  double cliMs = 1e300;
  double firstMs = 0;
  for (int round = 0; round < 2; ++round) {
    QElapsedTimer t;
    t.start();
    composer.ShowAndCompose(mainWindow.ImageSlots(), Banner(999));
    while (composer.FramesShown() == 0 && composer.Composing()) WaitForEvents();
    firstMs = std::max(firstMs, static_cast<double>(t.nsecsElapsed()) / 1e6);
    WaitUntilDone(composer);
    windowMs = std::min(windowMs, static_cast<double>(t.nsecsElapsed()) / 1e6);
    composer.DropBanner();  // not saved: closing would ask
    composer.close();

    std::vector<std::string> cli{"compose", "--size", "999x999", "-o",
                                 dir.filePath(QStringLiteral("cli.gif")).toStdString()};
    for (const QString& f : files) cli.push_back(f.toStdString());
    std::ostringstream out, err;
    t.restart();
    RunCli(cli, out, err, false);
    cliMs = std::min(cliMs, static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  std::printf(
      "composing the 40 photos at 999 x 999: window %.0f ms, zazav-cli %.0f ms: %.2f x (goal "
      "1.2); first frame after %.0f ms (worst of 2; goal 150)\n",
      windowMs, cliMs, windowMs / cliMs, firstMs);
  mainWindow.close();
  std::printf(
      "peak memory: %ld MB before, %ld MB after loading the 40 photos, %ld MB after composing "
      "them (goal 600)\n",
      before, loaded, PeakMegabytes());
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  RegisterGIFFormat();
  RegisterJPEGFormat();
  TZazavApplication app(argc, argv);
  InstallEventLoopHooks();
  const QStringList args = QCoreApplication::arguments();
  TComposerWindow form;
  QTemporaryDir dir;

  // The photos first, so that the peak is theirs alone and not that of the pictures below.
  if (args.size() > 1) BenchPhotos(args[1], dir, form);

  const TImageSlotList small = TestPictures(dir, 40, 130);
  double firstWorst = 0;
  for (int round = 0; round < 5; ++round) {
    firstWorst = std::max(firstWorst, FirstFrameMs(form, small, 130));
  }
  std::printf("first frame shown, 40 pictures at 130 x 130: %.1f ms (worst of 5; goal 150)\n",
              firstWorst);

  const TImageSlotList large = TestPictures(dir, 40, 999);
  double total = 0;
  const double busy = LongestBusyMs(form, large, 999, &total);
  std::printf(
      "user-interface thread busy at most %.1f ms at a time while composing 40 x 999 x 999 "
      "(%.0f ms in all; goal 50)\n",
      busy, total);
  form.DropBanner();
  form.close();
  ResidentAfterCompositions(form, large, 999, 20);
  return 0;
}
