/*
 * Gives code that waits one clock interface with two implementations. The real clock reads
 * std::chrono::steady_clock, sleeps and yields the thread. The virtual clock keeps its time and
 * wait counts under one mutex, and moves its time only when asked.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace zazav {

int64_t MonotonicMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void YieldProcessor() {
  std::this_thread::yield();
}

namespace {

class TSystemClock : public TClock {
 public:
  int64_t NowMs() override { return MonotonicMilliseconds(); }
  void Sleep(int ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void Yield() override { YieldProcessor(); }
  TWaitResult WaitFor(TSimpleEvent& event, int timeoutMs) override {
    return event.WaitFor(timeoutMs);
  }
};

}  // namespace

TClock& SystemClock() {
  // A function-local static, built on the first call and shared from then on.
  static TSystemClock clock;
  return clock;
}

int64_t TVirtualClock::NowMs() {
  std::lock_guard lock(mutex_);
  return now_;
}

void TVirtualClock::Sleep(int ms) {
  std::lock_guard lock(mutex_);
  // Every call is counted, also one for 0 ms or less, but only a positive ms moves the time.
  ++waits_;
  if (ms <= 0) return;
  now_ += ms;
  waitedMs_ += ms;
}

TWaitResult TVirtualClock::WaitFor(TSimpleEvent& event, int timeoutMs) {
  // A wait without limit takes no time here and is not counted.
  if (timeoutMs < 0) return event.WaitFor(-1);
  // An already signalled event returns without counting a wait; otherwise Sleep counts one and
  // moves the time by the whole timeout.
  if (event.WaitFor(0) == TWaitResult::wrSignaled) return TWaitResult::wrSignaled;
  Sleep(timeoutMs);
  return TWaitResult::wrTimeout;
}

void TVirtualClock::Advance(int64_t ms) {
  std::lock_guard lock(mutex_);
  // Moves the time without counting a wait.
  now_ += ms;
}

int64_t TVirtualClock::Waits() {
  std::lock_guard lock(mutex_);
  return waits_;
}

int64_t TVirtualClock::WaitedMs() {
  std::lock_guard lock(mutex_);
  return waitedMs_;
}

}  // namespace zazav
