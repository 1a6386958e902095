// What waiting code leans on: the clocks, timed event waits, the wake-up hook of the synchronise
// queue, the default message pump, threads that delete themselves, and canvas surface handles.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>

#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace zazav {
namespace {

TEST(Clock, VirtualTimeMovesOnlyInWaits) {
  TVirtualClock clock;
  TSimpleEvent event;
  EXPECT_EQ(clock.NowMs(), 0);
  clock.Sleep(100);
  EXPECT_EQ(clock.WaitFor(event, 60000), TWaitResult::wrTimeout);
  EXPECT_EQ(clock.NowMs(), 60100);
  event.SetEvent();
  EXPECT_EQ(clock.WaitFor(event, 500), TWaitResult::wrSignaled);
  EXPECT_EQ(clock.NowMs(), 60100);
  clock.Advance(7);
  EXPECT_EQ(clock.NowMs(), 60107);
  EXPECT_EQ(clock.Waits(), 2);
  EXPECT_EQ(clock.WaitedMs(), 60100);
  const int64_t before = SystemClock().NowMs();
  EXPECT_GE(SystemClock().NowMs(), before);
}

// A long timed wait on an auto-reset event ends as soon as another thread sets it, and the event
// is reset by that wait.
TEST(Clock, TimedWaitEndsWhenTheEventIsSet) {
  TSimpleEvent event;
  std::atomic<bool> waiting{false};
  std::thread setter([&] {
    while (!waiting) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    event.SetEvent();
  });
  const int64_t start = MonotonicMilliseconds();
  waiting = true;
  EXPECT_EQ(SystemClock().WaitFor(event, 60000), TWaitResult::wrSignaled);
  EXPECT_LT(MonotonicMilliseconds() - start, 30000);
  setter.join();
  EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);
}

class SelfDeletingThread : public TThread {
 public:
  explicit SelfDeletingThread(std::atomic<int>& deleted) : deleted_(deleted) {
    SetFreeOnTerminate(true);
  }
  ~SelfDeletingThread() override { ++deleted_; }

 protected:
  void Execute() override {
    Synchronize([] {});
  }

 private:
  std::atomic<int>& deleted_;
};

// Each queued call wakes the main loop through the hook, from the queuing thread; a thread with
// FreeOnTerminate deletes itself after its end handler ran on the main thread.
TEST(Synchronize, WakeHookIsCalledForEveryQueuedCall) {
  std::atomic<int> wakes{0};
  SetSynchronizeWakeHook([&] {
    EXPECT_FALSE(IsMainThread());
    ++wakes;
  });
  std::atomic<int> deleted{0};
  bool ended = false;
  auto* thread = new SelfDeletingThread(deleted);
  thread->OnTerminate = [&](TThread*) {
    EXPECT_TRUE(IsMainThread());
    ended = true;
  };
  thread->Start();
  const int64_t deadline = MonotonicMilliseconds() + 20000;
  while (deleted == 0 && MonotonicMilliseconds() < deadline) CheckSynchronize(5);
  SetSynchronizeWakeHook(nullptr);
  EXPECT_TRUE(ended);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(wakes, 2);  // the body's call and the end handler
}

TEST(Application, DefaultPumpRunsQueuedCallsAndAHookCanAskToQuit) {
  bool ran = false;
  std::thread caller([&] { TThread::Synchronize([&] { ran = true; }); });
  const int64_t deadline = MonotonicMilliseconds() + 20000;
  while (!ran && MonotonicMilliseconds() < deadline) EXPECT_TRUE(ProcessMessages());
  caller.join();
  EXPECT_TRUE(ran);
  SetMessagePumpHook([] { return false; });
  EXPECT_FALSE(ProcessMessages());
  SetMessagePumpHook(nullptr);
  EXPECT_TRUE(ProcessMessages());
}

TEST(Canvas, HandleStaysValidUntilTheSurfaceIsReleasedOrGone) {
  TCanvasHandle handle;
  EXPECT_FALSE(handle.Valid());
  auto bitmap = std::make_unique<TBitmap>(2, 2, TPixelFormat::pf24bit);
  handle = bitmap->Canvas().Handle();
  EXPECT_TRUE(handle.Valid());
  EXPECT_TRUE(bitmap->Canvas().Handle() == handle);
  bitmap->Canvas().ReleaseHandle();
  EXPECT_FALSE(handle.Valid());
  const TCanvasHandle next = bitmap->Canvas().Handle();
  EXPECT_TRUE(next.Valid());
  bitmap.reset();
  EXPECT_FALSE(next.Valid());
}

}  // namespace
}  // namespace zazav
