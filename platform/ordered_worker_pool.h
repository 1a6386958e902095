// An ordered worker pool: items made side by side on worker threads, used one after the other in
// index order on the calling thread.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zazav {

// Runs produce(state, index) for every index from 0 to count - 1 on `threads` worker threads, and
// hands each result to consume(index, result) on the calling thread.
//
// Ordering:
// - consume sees the indices 0, 1, ..., count - 1 exactly in that order, whatever the thread count
//   and however long each item takes; it runs on the calling thread only, never beside itself.
// - Workers claim indices in increasing order. Each worker has a State of its own
//   (value-initialised when the worker starts, kept across the indices it produces), so produce
//   needs no locking for it; anything else produce shares must be safe to use from several
//   threads at once.
// - Workers run at most 2 × threads indices ahead of the next index to consume, which bounds the
//   results held in memory.
//
// Failures and cancellation:
// - An exception thrown by produce for index i is kept and rethrown on the calling thread when
//   index i's turn comes: every index before it is consumed first, nothing from i on is.
// - An exception thrown by consume (EAbort, say, to cancel) passes on the same way.
// - Either way the pool stops: no worker claims another index, items already being produced are
//   finished and thrown away, and every worker is joined before RunInOrder returns or throws.
//   Nothing runs after RunInOrder is left.
template <class State, class Result, class Produce, class Consume>
void RunInOrder(int count, int threads, Produce produce, Consume consume) {
  struct Slot {
    Result result{};
    std::exception_ptr error;
    bool done = false;
  };
  std::vector<Slot> slots(static_cast<size_t>(count > 0 ? count : 0));
  std::mutex mutex;
  std::condition_variable changed;
  int nextClaim = 0;
  int nextConsume = 0;
  bool stop = false;
  const int window = 2 * (threads > 0 ? threads : 1);

  auto worker = [&] {
    State state{};
    for (;;) {
      int index;
      {
        std::unique_lock lock(mutex);
        changed.wait(
            lock, [&] { return stop || nextClaim >= count || nextClaim < nextConsume + window; });
        if (stop || nextClaim >= count) return;
        index = nextClaim++;
      }
      Slot slot;
      try {
        slot.result = produce(state, index);
      } catch (...) {
        slot.error = std::current_exception();
      }
      std::lock_guard lock(mutex);
      slots[static_cast<size_t>(index)] = std::move(slot);
      slots[static_cast<size_t>(index)].done = true;
      changed.notify_all();
    }
  };

  // Stops and joins the workers on every way out, an exception included.
  std::vector<std::thread> pool;
  struct Guard {
    std::vector<std::thread>& pool;
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& stop;
    ~Guard() {
      {
        std::lock_guard lock(mutex);
        stop = true;
      }
      changed.notify_all();
      for (std::thread& t : pool) {
        if (t.joinable()) t.join();
      }
    }
  } guard{pool, mutex, changed, stop};
  for (int t = 0; t < threads && t < count; ++t) pool.emplace_back(worker);
  if (pool.empty() && count > 0) pool.emplace_back(worker);

  for (int i = 0; i < count; ++i) {
    Slot slot;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return slots[static_cast<size_t>(i)].done; });
      slot = std::move(slots[static_cast<size_t>(i)]);
      nextConsume = i + 1;
    }
    changed.notify_all();
    if (slot.error) std::rethrow_exception(slot.error);
    consume(i, std::move(slot.result));
  }
}

}  // namespace zazav
