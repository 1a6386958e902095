// Threads, synchronisation to the main thread, events and the lock-guarded list.
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "platform/exceptions.h"

namespace zazav {
namespace {

class BodyThread : public TThread {
 public:
  explicit BodyThread(std::function<void(BodyThread&)> body) : body_(std::move(body)) {}
  ~BodyThread() override {
    Terminate();
    WaitFor();
  }
  using TThread::SetReturnValue;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(BodyThread&)> body_;
};

TEST(Thread, SynchronizeRunsOnTheMainThreadWhileTheCallerWaits) {
  EXPECT_TRUE(IsMainThread());
  EXPECT_FALSE(CheckSynchronize());
  int order = 0;
  bool ranOnMain = false, sawResult = false;
  std::string error;
  BodyThread thread([&](BodyThread& self) {
    TThread::Synchronize([&] {
      ranOnMain = IsMainThread();
      order = 1;
    });
    sawResult = order == 1;  // the call had run before Synchronize returned
    try {
      TThread::Synchronize([] { throw EInvalidGraphic("from the main thread"); });
    } catch (const EInvalidGraphic& e) {
      error = e.what();
    }
    try {
      CheckSynchronize();
    } catch (const Exception&) {
      self.SetReturnValue(7);  // only the main thread may drain the queue
    }
  });
  std::thread::id terminatedOn;
  thread.OnTerminate = [&](TThread*) { terminatedOn = std::this_thread::get_id(); };
  EXPECT_TRUE(thread.Suspended());
  thread.Start();
  // Drain by hand until the first call has run, then let WaitFor drain the rest.
  while (!CheckSynchronize(1000)) {
  }
  EXPECT_EQ(order, 1);
  EXPECT_EQ(thread.WaitFor(), 7);
  EXPECT_TRUE(thread.Finished());
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(sawResult);
  EXPECT_EQ(error, "from the main thread");
  EXPECT_EQ(terminatedOn, std::this_thread::get_id());

  // On the main thread Synchronize is a plain call.
  bool direct = false;
  TThread::Synchronize([&] { direct = true; });
  EXPECT_TRUE(direct);
}

TEST(Thread, TerminateEndsAPollingBodyAndFailuresAreKept) {
  TSimpleEvent started;
  BodyThread poller([&](BodyThread& self) {
    started.SetEvent();
    while (!self.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    self.SetReturnValue(3);
  });
  poller.Start();
  ASSERT_EQ(started.WaitFor(5000), TWaitResult::wrSignaled);
  EXPECT_FALSE(poller.Finished());
  poller.Terminate();
  EXPECT_TRUE(poller.Terminated());
  EXPECT_EQ(poller.WaitFor(), 3);

  BodyThread failing([](BodyThread&) { throw std::runtime_error("body failed"); });
  failing.Start();
  failing.WaitFor();
  ASSERT_TRUE(failing.FatalException());
  EXPECT_THROW(std::rethrow_exception(failing.FatalException()), std::runtime_error);

  BodyThread never([](BodyThread&) { FAIL() << "never started"; });
  EXPECT_EQ(never.WaitFor(), 0);
}

TEST(Thread, EventsAutoResetOrStaySet) {
  TSimpleEvent autoReset;
  EXPECT_EQ(autoReset.WaitFor(0), TWaitResult::wrTimeout);
  autoReset.SetEvent();
  EXPECT_EQ(autoReset.WaitFor(0), TWaitResult::wrSignaled);
  EXPECT_EQ(autoReset.WaitFor(10), TWaitResult::wrTimeout);  // reset by the first wait

  TSimpleEvent manual(true);
  manual.SetEvent();
  EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrSignaled);
  EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrSignaled);
  manual.ResetEvent();
  EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrTimeout);

  // A waiter without limit is woken by another thread.
  TSimpleEvent wake;
  BodyThread setter([&](BodyThread&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    wake.SetEvent();
  });
  setter.Start();
  EXPECT_EQ(wake.WaitFor(-1), TWaitResult::wrSignaled);
}

TEST(Thread, ThreadListLockIsReentrantAndGuardsConcurrentUse) {
  TThreadList<int> list;
  {
    auto outer = list.LockList();
    outer->push_back(1);
    auto inner = list.LockList();  // same thread: no deadlock
    inner->push_back(2);
    list.Add(2);  // already there: ignored
    EXPECT_EQ(list.Count(), 2);
  }
  std::vector<std::unique_ptr<BodyThread>> threads;
  for (int t = 0; t < 4; ++t) {
    threads.push_back(std::make_unique<BodyThread>([&list, t](BodyThread&) {
      for (int i = 0; i < 500; ++i) list.Add(1000 * (t + 1) + i);
    }));
    threads.back()->Start();
  }
  // While the main thread holds the lock the list does not change.
  {
    auto locked = list.LockList();
    const size_t before = locked->size();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(locked->size(), before);
    locked.UnlockList();
  }
  for (auto& t : threads) t->WaitFor();
  EXPECT_EQ(list.Count(), 2 + 4 * 500);
  list.Remove(1);
  list.Remove(1);
  EXPECT_EQ(list.Count(), 1 + 4 * 500);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace zazav
