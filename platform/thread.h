// Threads with synchronisation to the main thread, a waitable event and a lock-guarded list.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/persistent.h"

namespace zazav {

// The main thread is the one that runs the program's static initialisation (the thread of main).
bool IsMainThread();

// Runs the calls that other threads queued with TThread::Synchronize, on the main thread: waits up
// to timeoutMs for one when none is queued (0: no wait), then runs every queued call in order.
// Returns whether something ran. Calls from any other thread fail with Exception.
bool CheckSynchronize(int timeoutMs = 0);

// Called each time TThread::Synchronize queues a call for the main thread, on the queuing thread,
// after the call is queued and before that thread starts waiting for it. A GUI sets it to post
// an event to its own loop, whose handler then calls CheckSynchronize; headless programs leave it
// empty and call CheckSynchronize themselves. The hook must not block and must not wait for the
// main thread. Empty by default; setting it again replaces it (an empty function removes it).
void SetSynchronizeWakeHook(std::function<void()> hook);

// Thread priorities. Kept for callers that set them; they do not change the scheduling.
enum class TThreadPriority : uint8_t {
  tpIdle,
  tpLowest,
  tpLower,
  tpNormal,
  tpHigher,
  tpHighest,
  tpTimeCritical
};

// A thread whose body is Execute. Threads are created suspended: Start runs Execute on a new
// std::thread. Terminate only sets the flag Execute is expected to poll. When Execute returns (or
// throws: the exception is kept as FatalException), OnTerminate runs on the main thread through
// Synchronize, then the thread is finished.
//
// The destructor terminates and waits for a started thread. A derived class whose Execute uses
// the derived class's own members must do that itself (Terminate(); WaitFor();) in its destructor,
// before those members go.
class TThread : public TPersistent {
 public:
  TThread();
  ~TThread() override;
  std::string ClassName() const override { return "TThread"; }
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts a suspended thread; does nothing when it was started already.
  void Start();
  bool Suspended() const { return !started_; }
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  bool Finished() const { return finished_; }
  // Waits until the thread has finished (returns at once for a thread never started) and returns
  // ReturnValue. On the main thread it keeps running synchronised calls while it waits, so a
  // thread blocked in Synchronize can finish. Fails with Exception when called by the thread
  // itself.
  int WaitFor();
  int ReturnValue() const { return returnValue_; }
  std::exception_ptr FatalException() const { return fatalException_; }
  std::thread::id ThreadID() const { return id_; }
  TThreadPriority Priority() const { return priority_; }
  void SetPriority(TThreadPriority priority) { priority_ = priority; }
  bool FreeOnTerminate() const { return freeOnTerminate_; }
  void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }

  // Called on the main thread after Execute ends, with this thread.
  std::function<void(TThread*)> OnTerminate;

  // Runs method on the main thread and waits until it has run; an exception it throws is raised
  // again in the caller. On the main thread the method is simply called.
  static void Synchronize(const std::function<void()>& method);

 protected:
  virtual void Execute() = 0;
  void SetReturnValue(int value) { returnValue_ = value; }

 private:
  void Run();

  std::thread thread_;
  std::mutex joinMutex_;
  std::thread::id id_;
  std::atomic<bool> started_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int> returnValue_{0};
  std::exception_ptr fatalException_;
  TThreadPriority priority_ = TThreadPriority::tpNormal;
  std::atomic<bool> freeOnTerminate_{false};
};

enum class TWaitResult { wrSignaled, wrTimeout };

// An event that threads wait on. An auto-reset event lets one waiter through per SetEvent and
// resets itself; a manual-reset event stays set until ResetEvent.
class TSimpleEvent {
 public:
  explicit TSimpleEvent(bool manualReset = false, bool initialState = false)
      : manualReset_(manualReset), signaled_(initialState) {}
  void SetEvent();
  void ResetEvent();
  // Waits up to timeoutMs milliseconds (negative: without limit).
  TWaitResult WaitFor(int timeoutMs);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const bool manualReset_;
  bool signaled_;
};

// A list guarded by a re-entrant lock: LockList returns a guard that gives the list and holds the
// lock until it is destroyed or its UnlockList is called. The same thread may lock again while it
// holds the lock.
template <class T>
class TThreadList {
 public:
  class TLockedList {
   public:
    TLockedList(std::recursive_mutex& mutex, std::vector<T>& items)
        : lock_(mutex), items_(&items) {}
    std::vector<T>& List() { return *items_; }
    std::vector<T>* operator->() { return items_; }
    std::vector<T>& operator*() { return *items_; }
    // Releases the lock early; the list must not be used through this guard afterwards.
    void UnlockList() {
      if (lock_.owns_lock()) lock_.unlock();
    }

   private:
    std::unique_lock<std::recursive_mutex> lock_;
    std::vector<T>* items_;
  };

  TLockedList LockList() { return TLockedList(mutex_, items_); }

  // Each under the lock. Add ignores an item already in the list; Remove takes out its first
  // occurrence.
  void Add(const T& item) {
    auto list = LockList();
    if (std::find(list->begin(), list->end(), item) == list->end()) list->push_back(item);
  }
  void Remove(const T& item) {
    auto list = LockList();
    auto it = std::find(list->begin(), list->end(), item);
    if (it != list->end()) list->erase(it);
  }
  void Clear() { LockList()->clear(); }
  int Count() { return static_cast<int>(LockList()->size()); }

 private:
  std::recursive_mutex mutex_;
  std::vector<T> items_;
};

}  // namespace zazav
