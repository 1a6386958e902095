// Time for code that waits: a monotonic millisecond clock, sleeping, the zero sleep that only
// yields the processor, and waiting on an event with a time limit, behind one replaceable
// interface so that timed behaviour can run on virtual time.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/thread.h"

namespace zazav {

// Milliseconds of a clock that never goes back (not the time of day); the origin is arbitrary.
int64_t MonotonicMilliseconds();
// Gives the rest of the time slice to another thread and returns at once (a zero sleep).
void YieldProcessor();

class TClock {
 public:
  virtual ~TClock() = default;
  // The clock's milliseconds; never decreasing.
  virtual int64_t NowMs() = 0;
  // Sleeps ms milliseconds (nothing for 0 or less).
  virtual void Sleep(int ms) = 0;
  // A zero sleep.
  virtual void Yield() = 0;
  // Waits until event is signalled (wrSignaled) or timeoutMs milliseconds have passed
  // (wrTimeout); a negative timeout waits without limit.
  virtual TWaitResult WaitFor(TSimpleEvent& event, int timeoutMs) = 0;
};

// Real time: MonotonicMilliseconds, real sleeps and waits. Shared by the whole process.
TClock& SystemClock();

// Virtual time, for running timed behaviour at full speed: NowMs starts at 0 and moves only when
// Sleep or a timed WaitFor lets time pass, which they do at once, without waiting. A timed
// WaitFor returns wrSignaled (taking no time) when the event is already signalled, else lets the
// whole timeout pass and returns wrTimeout. A wait without limit is a real wait on the event.
// Every Sleep and WaitFor is counted; safe to use from several threads.
class TVirtualClock : public TClock {
 public:
  int64_t NowMs() override;
  void Sleep(int ms) override;
  void Yield() override {}
  TWaitResult WaitFor(TSimpleEvent& event, int timeoutMs) override;

  // Moves the time on by ms milliseconds (as if work had taken that long).
  void Advance(int64_t ms);
  // Sleeps and timed waits so far, and the milliseconds they let pass.
  int64_t Waits();
  int64_t WaitedMs();

 private:
  std::mutex mutex_;
  int64_t now_ = 0;
  int64_t waits_ = 0;
  int64_t waitedMs_ = 0;
};

}  // namespace zazav
