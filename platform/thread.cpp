#include "platform/thread.h"

#include <chrono>
#include <deque>

#include "platform/exceptions.h"

namespace zazav {

namespace {

// Initialised before main runs, on the main thread.
const std::thread::id gMainThread = std::this_thread::get_id();

// One queued Synchronize call; it lives on the waiting caller's stack.
struct SyncCall {
  const std::function<void()>* method;
  bool done = false;
  std::exception_ptr error;
};

struct SyncQueue {
  std::mutex mutex;
  std::condition_variable queued;  // the main thread waits here for calls (or a wake-up)
  std::condition_variable done;    // callers wait here for their call to have run
  std::deque<SyncCall*> calls;
  bool wake = false;
  std::function<void()> wakeHook;
};

// Never destroyed: a thread that deletes itself may still be leaving it while the program ends.
SyncQueue& Queue() {
  static SyncQueue* queue = new SyncQueue;
  return *queue;
}

// Cuts short a CheckSynchronize wait on the main thread (used when a thread finishes).
void WakeMainThread() {
  SyncQueue& q = Queue();
  {
    std::lock_guard lock(q.mutex);
    q.wake = true;
  }
  q.queued.notify_all();
}

}  // namespace

bool IsMainThread() {
  return std::this_thread::get_id() == gMainThread;
}

void SetSynchronizeWakeHook(std::function<void()> hook) {
  SyncQueue& q = Queue();
  std::lock_guard lock(q.mutex);
  q.wakeHook = std::move(hook);
}

bool CheckSynchronize(int timeoutMs) {
  if (!IsMainThread()) {
    throw Exception("CheckSynchronize called from a thread that is not the main thread");
  }
  SyncQueue& q = Queue();
  std::deque<SyncCall*> batch;
  {
    std::unique_lock lock(q.mutex);
    if (q.calls.empty() && timeoutMs > 0) {
      q.queued.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return !q.calls.empty() || q.wake; });
    }
    q.wake = false;
    batch.swap(q.calls);
  }
  for (SyncCall* call : batch) {
    try {
      (*call->method)();
    } catch (...) {
      call->error = std::current_exception();
    }
    {
      std::lock_guard lock(q.mutex);
      call->done = true;
    }
    q.done.notify_all();
  }
  return !batch.empty();
}

void TThread::Synchronize(const std::function<void()>& method) {
  if (IsMainThread()) {
    method();
    return;
  }
  SyncQueue& q = Queue();
  SyncCall call{&method, false, nullptr};
  std::function<void()> wakeHook;
  {
    std::lock_guard lock(q.mutex);
    q.calls.push_back(&call);
    wakeHook = q.wakeHook;
  }
  q.queued.notify_all();
  if (wakeHook) {
    try {
      wakeHook();
    } catch (...) {
      // The call stays queued; the next CheckSynchronize runs it.
    }
  }
  {
    std::unique_lock lock(q.mutex);
    q.done.wait(lock, [&] { return call.done; });
  }
  if (call.error) std::rethrow_exception(call.error);
}

TThread::TThread() = default;

TThread::~TThread() {
  if (!started_) return;
  Terminate();
  if (std::this_thread::get_id() == id_) {
    thread_.detach();  // destroyed by its own body: nothing left to wait for
    return;
  }
  WaitFor();
}

void TThread::Start() {
  std::lock_guard lock(joinMutex_);
  if (started_.exchange(true)) return;
  thread_ = std::thread([this] { Run(); });
  id_ = thread_.get_id();
}

void TThread::Run() {
  {
    // Start has finished storing this thread's identity.
    std::lock_guard lock(joinMutex_);
  }
  try {
    Execute();
  } catch (...) {
    fatalException_ = std::current_exception();
  }
  if (OnTerminate) {
    try {
      Synchronize([this] { OnTerminate(this); });
    } catch (...) {
      // An end handler's failure has nowhere to go; the thread still finishes.
    }
  }
  const bool freeSelf = freeOnTerminate_;
  finished_ = true;
  WakeMainThread();
  if (freeSelf) delete this;
}

int TThread::WaitFor() {
  if (!started_) return returnValue_;
  std::unique_lock lock(joinMutex_);
  if (std::this_thread::get_id() == id_) throw Exception("A thread cannot wait for itself");
  lock.unlock();
  if (IsMainThread()) {
    while (!finished_) CheckSynchronize(100);
  }
  lock.lock();
  if (thread_.joinable()) thread_.join();
  return returnValue_;
}

void TSimpleEvent::SetEvent() {
  {
    std::lock_guard lock(mutex_);
    signaled_ = true;
  }
  if (manualReset_) {
    changed_.notify_all();
  } else {
    changed_.notify_one();
  }
}

void TSimpleEvent::ResetEvent() {
  std::lock_guard lock(mutex_);
  signaled_ = false;
}

TWaitResult TSimpleEvent::WaitFor(int timeoutMs) {
  std::unique_lock lock(mutex_);
  auto ready = [&] { return signaled_; };
  if (timeoutMs < 0) {
    changed_.wait(lock, ready);
  } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
    return TWaitResult::wrTimeout;
  }
  if (!manualReset_) signaled_ = false;
  return TWaitResult::wrSignaled;
}

}  // namespace zazav
