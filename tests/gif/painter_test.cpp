// The animation painter and the image's drawing: timing on virtual time, loops, disposal,
// stopping, and what Draw starts. Threaded painters run with this test's thread as the main
// thread, which runs their synchronised calls.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gif/extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_painter.h"
#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "platform/thread.h"

namespace zazav {
namespace {

constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kGreen = RGBColor(0, 255, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);
constexpr TColor kYellow = RGBColor(255, 255, 0);

constexpr TGIFDrawFlags kThreaded = dfOwnThread | dfPlayFrames;
constexpr TGIFDrawFlags kInline = dfPlayFrames;

// A frame of w × h at (left, top) in one colour (index 0 of a one-colour table); no pixels at all
// when w or h is 0. delay < 0: no Graphic Control Extension.
struct FrameSpec {
  int left = 0, top = 0, w = 1, h = 1;
  TColor color = kRed;
  int delay = 10;
  int disposal = 0;
  int loop = -1;  // a loop block with this count when not negative
};

TGIFSubImage& AddFrame(TGIFImage& image, const FrameSpec& spec) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  if (spec.loop >= 0) {
    auto loop = std::make_unique<TGIFAppExtNSLoop>(frame.get());
    loop->LoopCount = static_cast<uint16_t>(spec.loop);
    frame->Extensions().Append(std::move(loop));
  }
  if (spec.delay >= 0) {
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame.get());
    control->SetDelayTime(static_cast<uint16_t>(spec.delay));
    control->SetDisposalMethod(spec.disposal);
    frame->Extensions().Append(std::move(control));
  }
  if (spec.w > 0 && spec.h > 0) {
    frame->SetPlacement(spec.left, spec.top, spec.w, spec.h);
    frame->LocalColorMap().AppendColor(spec.color);
  }
  TGIFSubImage& result = *frame;
  image.AddFrame(std::move(frame));
  return result;
}

std::unique_ptr<TGIFImage> MakeImage(int w, int h, const std::vector<FrameSpec>& frames) {
  auto image = std::make_unique<TGIFImage>();
  image->SetWidth(w);
  image->SetHeight(h);
  for (const FrameSpec& spec : frames) AddFrame(*image, spec);
  return image;
}

std::unique_ptr<TBitmap> FilledBitmap(int w, int h, TColor color) {
  auto bitmap = std::make_unique<TBitmap>(w, h, TPixelFormat::pf24bit);
  bitmap->Canvas().BrushColor = color;
  bitmap->Canvas().FillRect(bitmap->Canvas().ClipRect());
  return bitmap;
}

// What the painters of an image call, in order, with the frame and the clock's time.
struct EventLog {
  struct Entry {
    std::string event;
    int frame;
    int64_t ms;
  };
  std::mutex mutex;
  std::vector<Entry> entries;
  TClock* clock = nullptr;
  std::function<void(TGIFPainter&, const std::string&)> also;

  void Attach(TGIFImage& image, TClock& c) {
    clock = &c;
    image.SetPainterClock(&c);
    const auto record = [this](const char* name) {
      return [this, name](TPersistent* sender) {
        auto* painter = dynamic_cast<TGIFPainter*>(sender);
        ASSERT_NE(painter, nullptr);
        EXPECT_TRUE(IsMainThread()) << name;
        {
          std::lock_guard lock(mutex);
          entries.push_back({name, painter->CurrentFrame(), clock->NowMs()});
        }
        if (also) also(*painter, name);
      };
    };
    image.OnPaintStart = record("start");
    image.OnFramePaint = record("paint");
    image.OnFramePainted = record("painted");
    image.OnLoopRestart = record("restart");
    image.OnPaintEnd = record("end");
  }
  // The events as "name:frame" words.
  std::string Sequence() {
    std::lock_guard lock(mutex);
    std::string s;
    for (const Entry& e : entries)
      s += (s.empty() ? "" : " ") + e.event + ":" + std::to_string(e.frame);
    return s;
  }
  // Times of OnFramePaint, in order.
  std::vector<int64_t> PaintTimes() {
    std::lock_guard lock(mutex);
    std::vector<int64_t> times;
    for (const Entry& e : entries) {
      if (e.event == "paint") times.push_back(e.ms);
    }
    return times;
  }
  int Count(const std::string& event) {
    std::lock_guard lock(mutex);
    int n = 0;
    for (const Entry& e : entries) n += e.event == event ? 1 : 0;
    return n;
  }
};

int PainterCount(TGIFImage& image) {
  std::lock_guard lock(image.ActivePaintersLock());
  return static_cast<int>(image.ActivePainters().size());
}

// Runs the main thread's side of the image's threaded painters until done() holds (by default:
// until every painter has left). Fails after 20 s of real time.
void Pump(TGIFImage& image, const std::function<bool()>& done = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (done ? !done() : PainterCount(image) > 0) {
    CheckSynchronize(2);
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "painter did not get there";
      return;
    }
  }
}

// Plays the image once on a canvas of its size with flags, on a virtual clock, to the end.
void Play(TGIFImage& image, TBitmap& surface, TGIFDrawFlags flags) {
  TGIFPainter* painter =
      image.StartPainter(nullptr, surface.Canvas(), flags, surface.Canvas().ClipRect());
  if (painter != nullptr) painter->StartPlaying();
  Pump(image);
}

TEST(Painter, DelaysFollowTheDelayTimeInTwelveMillisecondUnits) {
  struct Case {
    int delay;  // -1: no Graphic Control Extension
    int64_t threadedMs, inlineMs;
  };
  const Case cases[] = {{-1, 120, 120}, {0, 120, 120},        {1, 36, 36},         {2, 36, 36},
                        {30, 360, 360}, {5000, 60000, 12000}, {1000, 12000, 12000}};
  for (const Case& c : cases) {
    for (const bool threaded : {true, false}) {
      SCOPED_TRACE(std::to_string(c.delay) + (threaded ? " threaded" : " inline"));
      auto image = MakeImage(4, 4, {{.delay = c.delay}, {.color = kBlue}});
      TVirtualClock clock;
      EventLog log;
      log.Attach(*image, clock);
      auto surface = FilledBitmap(4, 4, clWhite);
      Play(*image, *surface, threaded ? kThreaded : kInline);
      const std::vector<int64_t> times = log.PaintTimes();
      ASSERT_EQ(times.size(), 2u);
      // A threaded painter shows frame 0 at once; an inline one after one unit.
      EXPECT_EQ(times[0], threaded ? 0 : DelayUnitMs);
      EXPECT_EQ(times[1] - times[0], threaded ? c.threadedMs : c.inlineMs);
      // The last frame stays: no wait after it.
      EXPECT_EQ(clock.NowMs(), times[1]);
      EXPECT_EQ(surface->PixelColor(0, 0), kBlue);
    }
  }
}

TEST(Painter, SpeedPercentScalesTheWaits) {
  struct Case {
    int speed;
    int64_t waitMs;
  };
  // Negative: no waits at all.
  for (const Case& c : {Case{200, 180}, Case{50, 720}, Case{100, 360}, Case{-1, 0}}) {
    SCOPED_TRACE(c.speed);
    auto image = MakeImage(4, 4, {{.delay = 30}, {.delay = 30}, {.delay = 30}});
    image->SetSpeedPercent(c.speed);
    TVirtualClock clock;
    EventLog log;
    log.Attach(*image, clock);
    auto surface = FilledBitmap(4, 4, clWhite);
    Play(*image, *surface, kThreaded);
    const std::vector<int64_t> times = log.PaintTimes();
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[1] - times[0], c.waitMs);
    EXPECT_EQ(times[2] - times[1], c.waitMs);
    if (c.speed < 0) {
      EXPECT_EQ(clock.Waits(), 0);
    }
  }
}

TEST(Painter, LagOfAPaintIsHalfTakenOffTheNextWait) {
  auto image = MakeImage(4, 4, {{.delay = 30}, {.delay = 30}, {.delay = 30}});
  TVirtualClock clock;
  EventLog log;
  log.Attach(*image, clock);
  // Painting frame 1 takes 40 ms: the wait after it is 20 ms shorter.
  log.also = [&](TGIFPainter& painter, const std::string& event) {
    if (event == "painted" && painter.CurrentFrame() == 1) clock.Advance(40);
  };
  auto surface = FilledBitmap(4, 4, clWhite);
  Play(*image, *surface, kThreaded);
  const std::vector<int64_t> times = log.PaintTimes();
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times[1] - times[0], 360);
  EXPECT_EQ(times[2] - times[1], 360 + 40 - 20);
}

TEST(Painter, SpeedZeroHoldsTheFirstFrameUntilStopped) {
  auto image = MakeImage(4, 4, {{.color = kGreen}, {.color = kBlue}});
  image->SetSpeedPercent(0);
  TVirtualClock clock;
  EventLog log;
  log.Attach(*image, clock);
  auto surface = FilledBitmap(4, 4, clWhite);
  TGIFPainter* painter = image->StartPainter(nullptr, surface->Canvas(), kThreaded | dfRepeat,
                                             surface->Canvas().ClipRect());
  ASSERT_NE(painter, nullptr);
  painter->StartPlaying();
  Pump(*image, [&] { return log.Count("painted") == 1; });
  for (int i = 0; i < 20; ++i) CheckSynchronize(2);
  EXPECT_EQ(log.Sequence(), "start:0 paint:0 painted:0");
  EXPECT_EQ(surface->PixelColor(0, 0), kGreen);
  image->StopAllPainting();
  EXPECT_EQ(PainterCount(*image), 0);
  // A stopped painter calls no more events.
  EXPECT_EQ(log.Sequence(), "start:0 paint:0 painted:0");
}

// A painter waiting out a 60 s delay ends at once when stopped, however it is stopped.
TEST(Painter, StoppingDuringALongWaitEndsAtOnce) {
  enum class How { StopAllPainting, StopDrawing, NewScreenSize, Destroy };
  for (How how : {How::StopAllPainting, How::StopDrawing, How::NewScreenSize, How::Destroy}) {
    SCOPED_TRACE(static_cast<int>(how));
    auto image = MakeImage(4, 4, {{.delay = 5000}, {.delay = 5000}});
    image->SetDrawFlags(kThreaded | dfRepeat | dfDirectDraw);
    auto surface = FilledBitmap(4, 4, clWhite);
    image->Draw(surface->Canvas(), surface->Canvas().ClipRect());
    ASSERT_NE(image->DrawingPainter(), nullptr);
    Pump(*image, [&] { return image->DrawingPainter()->HasPainted(); });
    const auto start = std::chrono::steady_clock::now();
    switch (how) {
      case How::StopAllPainting:
        image->StopAllPainting();
        break;
      case How::StopDrawing:
        image->StopDrawing();
        break;
      case How::NewScreenSize:
        image->SetWidth(8);
        break;
      case How::Destroy:
        image.reset();
        break;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    if (image != nullptr) {
      EXPECT_EQ(image->DrawingPainter(), nullptr);
      EXPECT_EQ(PainterCount(*image), 0);
    }
  }
}

TEST(Painter, LoopCountPlaysThatManyPassesThenEndsOnTheLastFrame) {
  struct Case {
    TGIFDrawFlags flags;
    int loop;  // -1: no loop block
    int passes;
  };
  const Case cases[] = {
      {kThreaded | dfRepeat, 3, 3},
      {kInline | dfRepeat, 3, 3},
      {kThreaded | dfRepeat, -1, 1},
      {kInline | dfRepeat, 0, 1},      // "for ever" is for threaded painters only
      {kThreaded, 3, 1},               // without dfRepeat one pass
      {dfOwnThread | dfRepeat, 3, 1},  // without dfPlayFrames frame 0 only, below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " loop " + std::to_string(c.loop));
    auto image = MakeImage(4, 4, {{.color = kGreen, .loop = c.loop}, {.color = kBlue}});
    TVirtualClock clock;
    EventLog log;
    log.Attach(*image, clock);
    auto surface = FilledBitmap(4, 4, clWhite);
    Play(*image, *surface, c.flags);
    std::string expected = "start:0";
    if ((c.flags & dfPlayFrames) == 0) {
      expected += " paint:0 painted:0 end:-1";
      EXPECT_EQ(log.Sequence(), expected);
      EXPECT_EQ(surface->PixelColor(0, 0), kGreen);
      continue;
    }
    for (int pass = 0; pass < c.passes; ++pass) {
      if (pass > 0) expected += " restart:0";
      expected += " paint:0 painted:0 paint:1 painted:1";
    }
    expected += " end:-1";
    EXPECT_EQ(log.Sequence(), expected);
    EXPECT_EQ(surface->PixelColor(0, 0), kBlue);
  }
}

TEST(Painter, LaterPassesStartAtTheFrameWithTheLoopBlock) {
  auto image =
      MakeImage(4, 4, {{.color = kGreen}, {.color = kBlue, .loop = 2}, {.color = kYellow}});
  TVirtualClock clock;
  EventLog log;
  log.Attach(*image, clock);
  auto surface = FilledBitmap(4, 4, clWhite);
  Play(*image, *surface, kInline | dfRepeat);
  EXPECT_EQ(log.Sequence(),
            "start:0 paint:0 painted:0 paint:1 painted:1 paint:2 painted:2 restart:1 paint:1 "
            "painted:1 paint:2 painted:2 end:-1");
}

TEST(Painter, AnEmptyFrameEndsEveryPass) {
  for (const TGIFDrawFlags flags : {kThreaded | dfRepeat, kInline | dfRepeat}) {
    auto image =
        MakeImage(4, 4, {{.color = kGreen, .loop = 2}, {.w = 0, .h = 0}, {.color = kBlue}});
    TVirtualClock clock;
    EventLog log;
    log.Attach(*image, clock);
    auto surface = FilledBitmap(4, 4, clWhite);
    Play(*image, *surface, flags);
    EXPECT_EQ(log.Sequence(), "start:0 paint:0 painted:0 restart:0 paint:0 painted:0 end:-1");
    EXPECT_EQ(surface->PixelColor(0, 0), kGreen);
  }
}

TEST(Painter, AFirstFrameWithoutPixelsRepeatingForEverEndsTheRun) {
  auto image = MakeImage(4, 4, {{.w = 0, .h = 0}, {.color = kBlue}});
  TVirtualClock clock;
  EventLog log;
  log.Attach(*image, clock);
  auto surface = FilledBitmap(4, 4, clWhite);
  Play(*image, *surface, kInline | dfRepeat | dfRepeatForever);
  EXPECT_EQ(log.Sequence(), "start:0 end:-1");
}

// Frame 0 fills a 10 × 10 screen in red; frame 1 (yellow, 4 × 4 at (2, 2)) has the disposal
// method under test; frame 2 is one white pixel at (0, 0) whose own disposal method is `next`.
// The screen is shown at (5, 5) of a green 30 × 30 canvas. What frame 1's area shows once frame 2
// is painted:
TEST(Painter, DisposalDecidesWhatFrameAreaShowsNext) {
  struct Case {
    int disposal;
    TGIFDrawFlags flags;
    TColor after;
    int next = 0;
  };
  const Case cases[] = {
      {0, kInline, kYellow},
      {1, kInline, kYellow},
      {2, kInline | dfSeeThrough, kGreen},  // what lay under the picture
      {2, kInline, kBlue},                  // the background colour (BackdropColor)
      {2, kThreaded | dfSeeThrough, kGreen},
      {3, kInline, kRed},  // the picture before frame 1
      {3, kThreaded | dfSeeThrough, kRed},
      {5, kInline, kYellow},  // reserved methods keep the frame
      // A next frame that restores to the previous picture is drawn over the picture as frame
      // 1's disposal left it, not over what the target still shows.
      {1, kInline, kYellow, 3},
      {2, kInline, kBlue, 3},
      {2, kThreaded | dfSeeThrough, kGreen, 3},
      {3, kInline, kRed, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("disposal " + std::to_string(c.disposal) + " flags " + std::to_string(c.flags) +
                 " next " + std::to_string(c.next));
    auto image =
        MakeImage(10, 10,
                  {{.w = 10, .h = 10, .color = kRed, .disposal = 1},
                   {.left = 2, .top = 2, .w = 4, .h = 4, .color = kYellow, .disposal = c.disposal},
                   {.color = clWhite, .disposal = c.next}});
    image->SetBackdropColor(kBlue);
    TVirtualClock clock;
    EventLog log;
    log.Attach(*image, clock);
    auto surface = FilledBitmap(30, 30, kGreen);
    std::vector<TColor> shown;
    log.also = [&](TGIFPainter&, const std::string& event) {
      if (event == "painted") shown.push_back(surface->PixelColor(5 + 3, 5 + 3));
    };
    TGIFPainter* painter =
        image->StartPainter(nullptr, surface->Canvas(), c.flags, Rect(5, 5, 15, 15));
    if (painter != nullptr) painter->StartPlaying();
    Pump(*image);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], kRed);
    EXPECT_EQ(shown[1], kYellow);
    EXPECT_EQ(shown[2], c.after);
    // Nothing outside the rectangle is touched; the corner pixel is frame 2.
    EXPECT_EQ(surface->PixelColor(4, 4), kGreen);
    EXPECT_EQ(surface->PixelColor(15, 15), kGreen);
    EXPECT_EQ(surface->PixelColor(5, 5), clWhite);
  }
}

// The background a frame that restores to the background leaves: the backdrop colour when set,
// else the global table's background entry, else white.
TEST(Painter, BackgroundIsTheBackdropElseTheGlobalBackgroundElseWhite) {
  struct Case {
    const char* name;
    TColor backdrop;
    bool globalTable;
    TColor shown;
  } cases[] = {
      {"backdrop colour", kBlue, true, kBlue},
      {"global table's background entry", clNone, true, kGreen},
      {"no global table", clNone, false, clWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Frame 0 (red) covers the 2 × 1 screen and is restored to the background; frame 1 is one
    // yellow pixel at (1, 0).
    auto image = MakeImage(
        2, 1, {{.w = 2, .h = 1, .color = kRed, .disposal = 2}, {.left = 1, .color = kYellow}});
    if (c.globalTable) {
      image->ScreenColorMap().AppendColor(kRed);
      image->ScreenColorMap().AppendColor(kGreen);
      image->ScreenHeader().SetBackgroundColorIndex(1);
    }
    image->SetBackdropColor(c.backdrop);
    EXPECT_EQ(PainterBackgroundColor(*image), c.shown);
    TVirtualClock clock;
    EventLog log;
    log.Attach(*image, clock);
    auto surface = FilledBitmap(2, 1, kGreen == c.shown ? kBlue : kGreen);
    Play(*image, *surface, kInline);
    EXPECT_EQ(surface->PixelColor(0, 0), c.shown);
    EXPECT_EQ(surface->PixelColor(1, 0), kYellow);
  }
}

TEST(Painter, FreshBackgroundRestoresFrameZeroAreaOnEveryPass) {
  // Frame 0 is drawn through its mask: its transparent pixel must show the backdrop, not the
  // frame 1 pixel painted there in the previous pass.
  auto image = MakeImage(2, 1, {{.w = 2, .h = 1, .color = kRed, .loop = 2}, {.color = kBlue}});
  TGIFSubImage& frame0 = *image->Frames().FrameAt(0);
  frame0.LocalColorMap().AppendColor(kYellow);
  frame0.PixelRow(0)[0] = 1;  // transparent
  frame0.ControlExtension()->SetTransparentColorIndex(1);
  frame0.ControlExtension()->SetTransparentColorFlag(true);
  image->SetBackdropColor(kGreen);
  TVirtualClock clock;
  EventLog log;
  log.Attach(*image, clock);
  auto surface = FilledBitmap(2, 1, clWhite);
  std::vector<TColor> shown;
  log.also = [&](TGIFPainter&, const std::string& event) {
    if (event == "painted") shown.push_back(surface->PixelColor(0, 0));
  };
  Play(*image, *surface, kInline | dfRepeat | dfSeeThrough | dfFreshBackground);
  // Without the fresh background the second frame 0 would show blue at (0, 0).
  EXPECT_EQ(shown, (std::vector<TColor>{clWhite, kBlue, clWhite, kBlue}));
}

TEST(Painter, TiledRestoreCoversEveryTileOfTheFrame) {
  // A 2 × 2 screen tiled into 4 × 4: frame 1 (1 × 1 at (1, 1)) restores to the backdrop.
  auto image = MakeImage(2, 2,
                         {{.w = 2, .h = 2, .color = kRed, .disposal = 1},
                          {.left = 1, .top = 1, .color = kYellow, .disposal = 2},
                          {.color = clWhite}});
  image->SetBackdropColor(kBlue);
  TVirtualClock clock;
  EventLog log;
  log.Attach(*image, clock);
  auto surface = FilledBitmap(4, 4, kGreen);
  Play(*image, *surface, kInline | dfTileFill);
  for (const auto& [x, y] : {std::pair{1, 1}, {3, 1}, {1, 3}, {3, 3}}) {
    EXPECT_EQ(surface->PixelColor(x, y), kBlue) << x << "," << y;
  }
  EXPECT_EQ(surface->PixelColor(0, 0), clWhite);
  EXPECT_EQ(surface->PixelColor(2, 2), clWhite);
  EXPECT_EQ(surface->PixelColor(1, 0), kRed);
}

TEST(Painter, CanvasWhoseSurfaceWentAwayEndsTheComposedRun) {
  auto image = MakeImage(4, 4, {{.disposal = 2}, {.color = kBlue}});
  TVirtualClock clock;
  EventLog log;
  log.Attach(*image, clock);
  auto surface = FilledBitmap(4, 4, clWhite);
  log.also = [&](TGIFPainter&, const std::string& event) {
    if (event == "painted") surface->Canvas().ReleaseHandle();
  };
  Play(*image, *surface, kInline | dfCheckCanvas);
  EXPECT_EQ(log.Sequence(), "start:0 paint:0 painted:0 paint:1");
  EXPECT_EQ(surface->PixelColor(0, 0), kRed);
}

TEST(Painter, AKeptFailureIsRaisedAgainWhenThePainterIsReleased) {
  auto image = MakeImage(4, 4, {{}, {.color = kBlue}});
  image->OnFramePaint = [](TPersistent*) { throw GIFException("painter test failure"); };
  image->SetPainterClock(nullptr);
  TVirtualClock clock;
  image->SetPainterClock(&clock);
  auto surface = FilledBitmap(4, 4, clWhite);
  // Inline: the caller of Draw gets it, and the painter is gone.
  image->SetDrawFlags(kInline | dfDirectDraw);
  try {
    image->Draw(surface->Canvas(), surface->Canvas().ClipRect());
    ADD_FAILURE() << "no failure";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "painter test failure");
  }
  EXPECT_EQ(PainterCount(*image), 0);
  EXPECT_EQ(image->DrawingPainter(), nullptr);
  EXPECT_FALSE(image->InDraw());

  // Threaded: the application's handler gets it on the main thread.
  std::vector<std::string> reported;
  SetApplicationExceptionHandler([&](std::exception_ptr failure) {
    EXPECT_TRUE(IsMainThread());
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      reported.push_back(e.what());
    }
  });
  image->SetDrawFlags(kThreaded | dfDirectDraw);
  image->Draw(surface->Canvas(), surface->Canvas().ClipRect());
  Pump(*image);
  SetApplicationExceptionHandler(nullptr);
  EXPECT_EQ(reported, std::vector<std::string>{"painter test failure"});
}

TEST(ImageDraw, OneFrameOrNoPlayFramesDrawsDirectlyWithoutAPainter) {
  for (const bool twoFrames : {false, true}) {
    auto image = twoFrames ? MakeImage(2, 2, {{.w = 2, .h = 2}, {.color = kBlue}})
                           : MakeImage(2, 2, {{.w = 2, .h = 2}});
    image->SetDrawFlags(twoFrames ? (dfOwnThread | dfDirectDraw) : GIFDefaultDrawFlags);
    int started = 0;
    image->OnPaintStart = [&](TPersistent*) { ++started; };
    auto surface = FilledBitmap(4, 4, clWhite);
    image->Draw(surface->Canvas(), Rect(0, 0, 4, 4));
    EXPECT_EQ(PainterCount(*image), 0);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(surface->PixelColor(3, 3), kRed);
  }
}

TEST(ImageDraw, SameRectangleGoesOnAndAnotherOneRestarts) {
  auto image = MakeImage(4, 4, {{.color = kGreen}, {.color = kBlue}});
  image->SetSpeedPercent(0);  // each painter holds frame 0
  image->SetDrawFlags(kThreaded | dfRepeat | dfDirectDraw);
  int started = 0;
  image->OnPaintStart = [&](TPersistent*) { ++started; };
  auto surface = FilledBitmap(20, 20, clWhite);
  image->Draw(surface->Canvas(), Rect(0, 0, 4, 4));
  Pump(*image, [&] { return image->DrawingPainter()->HasPainted(); });
  image->Draw(surface->Canvas(), Rect(0, 0, 4, 4));
  Pump(*image, [&] { return image->DrawingPainter()->HasPainted(); });
  EXPECT_EQ(started, 1);
  EXPECT_EQ(PainterCount(*image), 1);

  image->Draw(surface->Canvas(), Rect(8, 8, 16, 16));
  Pump(*image, [&] { return image->DrawingPainter()->HasPainted(); });
  EXPECT_EQ(started, 2);
  EXPECT_EQ(PainterCount(*image), 1);
  EXPECT_EQ(image->DrawingPainter()->PaintRect(), Rect(8, 8, 16, 16));
  EXPECT_EQ(surface->PixelColor(8, 8), kGreen);
  image->StopAllPainting();
  EXPECT_EQ(PainterCount(*image), 0);
}

TEST(ImageDraw, ScreenBitmapModeShowsTheFirstPaintBeforeDrawReturns) {
  auto image = MakeImage(4, 4, {{.w = 4, .h = 4, .color = kGreen}, {.color = kBlue}});
  image->SetSpeedPercent(0);
  image->SetDrawFlags(kThreaded | dfRepeat);
  auto surface = FilledBitmap(8, 8, clWhite);
  image->Draw(surface->Canvas(), Rect(0, 0, 8, 8));
  EXPECT_EQ(surface->PixelColor(7, 7), kGreen);
  ASSERT_NE(image->CachedBitmap(), nullptr);
  // Later draws copy the screen bitmap the painter keeps up to date.
  auto other = FilledBitmap(4, 4, clWhite);
  image->Draw(other->Canvas(), Rect(0, 0, 4, 4));
  EXPECT_EQ(other->PixelColor(0, 0), kGreen);
  EXPECT_EQ(PainterCount(*image), 1);
}

TEST(ImageDraw, TiledScreenBitmapIsCopiedAtItsOwnSize) {
  auto image = MakeImage(10, 10, {{.w = 10, .h = 10, .color = clWhite}});
  image->SetDrawFlags(dfTileFill);
  TBitmap screen(10, 10, TPixelFormat::pf24bit);
  screen.Canvas().BrushColor = clWhite;
  screen.Canvas().FillRect(Rect(0, 0, 10, 10));
  screen.SetPixelColor(0, 0, kRed);
  auto surface = FilledBitmap(25, 25, clBlack);
  image->PaintScreenBitmap(surface->Canvas(), Rect(0, 0, 25, 25), screen);
  int red = 0;
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 25; ++x) {
      const bool corner = x % 10 == 0 && y % 10 == 0;
      EXPECT_EQ(surface->PixelColor(x, y), corner ? kRed : clWhite) << x << "," << y;
      red += corner ? 1 : 0;
    }
  }
  EXPECT_EQ(red, 9);
}

TEST(ImageDraw, EmptyImageOrRectangleStartsNothing) {
  TGIFImage empty;
  auto image = MakeImage(4, 4, {{}, {}});
  auto surface = FilledBitmap(4, 4, clWhite);
  TGIFPainter* slot = reinterpret_cast<TGIFPainter*>(&slot);
  EXPECT_EQ(empty.StartPainter(&slot, surface->Canvas(), kThreaded, Rect(0, 0, 4, 4)), nullptr);
  EXPECT_EQ(slot, nullptr);
  for (const TRect& r : {Rect(2, 0, 2, 4), Rect(0, 3, 4, 1)}) {
    EXPECT_EQ(image->StartPainter(nullptr, surface->Canvas(), kThreaded, r), nullptr);
  }
  EXPECT_EQ(PainterCount(*image), 0);
  image->StopAllPainting();  // nothing to stop: only the screen bitmap goes
  EXPECT_EQ(image->CachedBitmap(), nullptr);
}

// Frames outside the screen and with the longest delay play to the end; frames without any
// colour table end the run with the model's error, given to the caller of an inline painter and
// to the application's handler from a threaded one.
TEST(Painter, HostileFramesPlayOrFailCleanly) {
  // Screen 4 × 4; frames at (200, 300) and (0, 0), no local tables, delay 65535.
  const std::vector<uint8_t> gce = {0x21, 0xF9, 4, 0x08, 0xFF, 0xFF, 0, 0};
  const auto frame = [](uint16_t left, uint16_t top) {
    return std::vector<uint8_t>{0x2C,
                                uint8_t(left),
                                uint8_t(left >> 8),
                                uint8_t(top),
                                uint8_t(top >> 8),
                                1,
                                0,
                                1,
                                0,
                                0,
                                0x02,
                                0x02,
                                0x44,
                                0x01,
                                0x00};
  };
  for (const bool globalTable : {true, false}) {
    std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0};
    if (globalTable) {
      bytes[10] = 0x80;
      bytes.insert(bytes.end(), {255, 0, 0, 0, 0, 255});
    }
    for (const auto& part : {gce, frame(200, 300), gce, frame(0, 0)}) {
      bytes.insert(bytes.end(), part.begin(), part.end());
    }
    bytes.push_back(0x3B);
    for (const TGIFDrawFlags flags :
         {kInline | dfRepeat | dfSeeThrough, kThreaded | dfRepeat, kInline | dfTileFill}) {
      SCOPED_TRACE(std::to_string(globalTable) + " " + std::to_string(flags));
      TGIFImage image;
      image.WarningHandler = [](TPersistent*, int, const std::string&) {};
      TMemoryStream stream(bytes);
      image.LoadFromStream(stream);
      ASSERT_EQ(image.Frames().Count(), 2);
      TVirtualClock clock;
      EventLog log;
      log.Attach(image, clock);
      std::vector<std::string> reported;
      SetApplicationExceptionHandler([&](std::exception_ptr failure) {
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& e) {
          reported.push_back(e.what());
        }
      });
      auto surface = FilledBitmap(8, 8, clWhite);
      std::string failure;
      try {
        Play(image, *surface, flags);
      } catch (const GIFException& e) {
        failure = e.what();
      }
      SetApplicationExceptionHandler(nullptr);
      EXPECT_EQ(PainterCount(image), 0);
      if (globalTable) {
        EXPECT_EQ(failure, "");
        EXPECT_TRUE(reported.empty());
        EXPECT_EQ(log.Count("painted"), 2);
        EXPECT_EQ(log.Count("end"), 1);
      } else {
        if ((flags & dfOwnThread) == 0) {
          EXPECT_EQ(failure, "No global or local color table defined");
        } else {
          EXPECT_EQ(reported, std::vector<std::string>{"No global or local color table defined"});
        }
        EXPECT_EQ(log.Count("painted"), 0);
      }
    }
  }
}

}  // namespace
}  // namespace zazav
