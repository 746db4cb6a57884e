/*
 * Runs the loop on the real clock and real threads. Each test queues work that ends by calling
 * quit(), then blocks in run() and checks what was recorded. Times are checked as lower bounds
 * alone, since a busy machine may fire a timer late.
 */
#include "runtime/thread_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "runtime/offload.h"
#include "test_support.h"

using namespace std::chrono_literals;
using namespace tallowin::runtime;

namespace {

// Runs up to the sleep as soon as it is called; the rest needs run(). It uses offload() without
// and with a time limit.
Task<void> tickThenQuit(ThreadLoop& loop, WorkerPool& pool, std::vector<int>& seen) {
  co_await loop.sleep(2ms);
  seen.push_back(co_await offload(loop, pool, [] { return 1; }));
  seen.push_back(co_await offload(
      loop, pool, [] { return 2; }, 10s));
  loop.quit();
}

}  // namespace

TEST(ThreadLoop, RunsPostsFromOtherThreadsInOrderOnItsOwnThread) {
  ThreadLoop loop;
  std::vector<int> seen;
  const auto loopThread = std::this_thread::get_id();
  // Needs no lock: the posted callbacks change it on the loop's thread, which also reads it after
  // run().
  bool allOnLoopThread = true;
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) {
      loop.post([&, i] {
        seen.push_back(i);
        allOnLoopThread = allOnLoopThread && std::this_thread::get_id() == loopThread;
      });
    }
    // Posted after the hundred callbacks, so run() returns once they have run.
    loop.quit();
  });
  loop.run();
  poster.join();
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(seen[i], i);
  }
  EXPECT_TRUE(allOnLoopThread);
}

TEST(ThreadLoop, FiresTimersNoEarlierThanDue) {
  ThreadLoop loop;
  // Read before arming, so the first tick is at least 3 ms later and the third at least 9 ms.
  const auto armed = loop.now();
  std::vector<TimePoint> ticks;
  Timer periodic = loop.startPeriodicTimer(3ms, [&] {
    ticks.push_back(loop.now());
    if (ticks.size() == 3) {
      loop.quit();
    }
  });
  loop.run();
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_GE(ticks[0] - armed, 3ms);
  EXPECT_GE(ticks[2] - armed, 9ms);
}

TEST(ThreadLoop, CoroutinesSleepAndOffloadOnARealLoop) {
  ThreadLoop loop;
  WorkerPool pool(2);
  std::vector<int> seen;
  Task<void> task = tickThenQuit(loop, pool, seen);
  loop.run();
  EXPECT_TRUE(task.done());
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}
