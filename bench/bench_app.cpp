// The application's responsiveness and memory, measured on the windows themselves (offscreen
// platform unless another is set): how soon the first frame shows after the finish button, the
// longest time the user-interface thread is busy while 40 pictures compose at 999 x 999, and the
// peak memory of collecting and composing 40 large photos.
// Usage: bench_app [JPEG]  (JPEG: a large photo, collected 40 times; without one that part is
// skipped)
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/application.h"
#include "app/composer_window.h"
#include "app/image_slots.h"
#include "app/picture_control.h"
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

void WaitUntilDone(TForm2& form) {
  while (form.Composing()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Milliseconds from the start of composing until the first frame is shown.
double FirstFrameMs(TForm2& form, const TImageSlotList& slots, int side) {
  QElapsedTimer clock;
  clock.start();
  form.ShowAndCompose(slots, Banner(side));
  while (form.FramesShown() == 0 && form.Composing()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  WaitUntilDone(form);
  return ms;
}

// The longest gap between ticks of a 2 ms timer while composing: how long the user-interface
// thread was busy at a time.
double LongestBusyMs(TForm2& form, const TImageSlotList& slots, int side, double* totalMs) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.nsecsElapsed();
  qint64 worst = 0;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    worst = std::max(worst, now - last);
    last = now;
  });
  timer.start(2);
  form.ShowAndCompose(slots, Banner(side));
  last = clock.nsecsElapsed();
  WaitUntilDone(form);
  *totalMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  return static_cast<double>(worst) / 1e6;
}

long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  RegisterGIFFormat();
  RegisterJPEGFormat();
  TZazavApplication app(argc, argv);
  InstallEventLoopHooks();
  const QStringList args = QCoreApplication::arguments();
  TForm2 form;
  QTemporaryDir dir;

  // The photos first, so that the peak is theirs alone and not that of the pictures below.
  if (args.size() > 1) {
    TImageSlotList photos;
    const long before = PeakMegabytes();
    for (int i = 0; i < 40; ++i) photos.push_back(TImageSlot::Load(args[1].toStdString()));
    const long collected = PeakMegabytes();
    form.ShowAndCompose(photos, Banner(999));
    WaitUntilDone(form);
    form.close();
    std::printf(
        "peak memory: %ld MB before, %ld MB with 40 x %d x %d photos collected, %ld MB after "
        "composing them at 999 x 999 (goal 600)\n",
        before, collected, photos[0]->Width(), photos[0]->Height(), PeakMegabytes());
  }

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
  form.close();
  return 0;
}
