/*
 * Checks RunInOrder, which calls produce on worker threads, each worker with its own State, and
 * hands every result to consume in index order. The tests check three things: that order holds for
 * several thread and item counts, that production never runs more than twice the thread count
 * ahead of consumption, and that each worker's State stays on one thread. They also check that a
 * throw from produce or consume stops the pool, so that only the indices before the failing one
 * are consumed.
 */
#include "platform/ordered_worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zazav {
namespace {

// Later indices are quicker, so without ordering their results would come first.
void Work(int index, int count) {
  // Sleeps vary with index in a cycle of 7; for count 40, index 39 sleeps 50µs, index 38 100µs,
  // and index 33 not at all.
  std::this_thread::sleep_for(std::chrono::microseconds(50 * ((count - index) % 7)));
}

TEST(OrderedWorkerPool, ConsumesEveryIndexInOrderWithinTheWindow) {
  for (int threads : {1, 2, 3, 8}) {
    // A count of 0 must run without calling either callback, leaving order empty.
    for (int count : {0, 1, 2, 5, 40}) {
      struct State {
        int produced = 0;
      };
      std::atomic<int> consumed{0};
      std::atomic<int> furthestAhead{0};
      std::atomic<int> stateTotal{0};
      std::vector<int> order;
      RunInOrder<State, int>(
          count, threads,
          [&](State& state, int index) {
            // How far this produce call is past the next index consume awaits.
            int ahead = index - consumed.load();
            int seen = furthestAhead.load();
            // On failure compare_exchange_weak reloads seen, so the loop ends once the stored
            // maximum is at least ahead.
            while (ahead > seen && !furthestAhead.compare_exchange_weak(seen, ahead)) {
            }
            Work(index, count);
            ++state.produced;
            ++stateTotal;
            return index * 3;
          },
          [&](int index, int result) {
            EXPECT_EQ(result, index * 3);
            order.push_back(index);
            // The next index consume expects, read by produce to measure how far ahead it is.
            consumed = index + 1;
          });
      std::vector<int> expected(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) expected[static_cast<size_t>(i)] = i;
      EXPECT_EQ(order, expected) << threads << " threads, " << count;
      EXPECT_EQ(stateTotal.load(), count);
      EXPECT_LE(furthestAhead.load(), 2 * threads) << threads << " threads, " << count;
    }
  }
}

TEST(OrderedWorkerPool, EachWorkerKeepsAStateOfItsOwn) {
  struct State {
    std::thread::id owner;
    int uses = 0;
  };
  std::atomic<int> foreign{0};
  RunInOrder<State, int>(
      30, 3,
      [&](State& state, int index) {
        // The first use of a State records its thread, and any later use from another thread
        // counts as foreign.
        if (state.uses++ == 0) state.owner = std::this_thread::get_id();
        if (state.owner != std::this_thread::get_id()) ++foreign;
        Work(index, 30);
        return index;
      },
      [](int, int) {});
  EXPECT_EQ(foreign.load(), 0);
}

TEST(OrderedWorkerPool, AFailureStopsThePoolAfterTheIndicesBeforeIt) {
  // The failure comes from produce or from consume (a cancellation); either way the indices
  // before it are consumed, none after it, and no worker runs once RunInOrder is left.
  for (bool inConsume : {false, true}) {
    for (int threads : {1, 2, 4}) {
      constexpr int kFailing = 6, kCount = 40;
      std::atomic<int> running{0};
      std::atomic<int> produced{0};
      std::vector<int> order;
      const auto run = [&] {
        RunInOrder<int, int>(
            kCount, threads,
            [&](int&, int index) {
              ++running;
              ++produced;
              Work(index, kCount);
              --running;
              // The throw comes after --running, so running must still read 0 once RunInOrder has
              // left.
              if (!inConsume && index == kFailing) throw std::runtime_error("bad");
              return index;
            },
            [&](int index, int) {
              if (inConsume && index == kFailing) throw std::runtime_error("cancel");
              order.push_back(index);
            });
      };
      EXPECT_THROW(run(), std::runtime_error);
      EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5})) << inConsume << threads;
      EXPECT_EQ(running.load(), 0);
      // At most indices 0 to 6, plus whatever the window of 2 × threads had already started.
      EXPECT_LE(produced.load(), kFailing + 1 + 2 * threads) << inConsume << threads;
      const int after = produced.load();
      // No produce call may start after RunInOrder has thrown, so the count stays the same over
      // the wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_EQ(produced.load(), after);
    }
  }
}

}  // namespace
}  // namespace zazav
