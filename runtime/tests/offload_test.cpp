#include "runtime/offload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "runtime/virtual_loop.h"
#include "test_support.h"

using namespace std::chrono_literals;
using namespace tallowin::runtime;

namespace {

// Holds jobs on their worker until opened: a stand-in for a query on an unreachable share.
class Gate {
 public:
  void wait() const { opened_.wait(); }
  void open() { promise_.set_value(); }

 private:
  std::promise<void> promise_;
  std::shared_future<void> opened_ = promise_.get_future().share();
};

Task<int> threadsDiffer(Loop& loop, WorkerPool& pool) {
  const auto loopThread = std::this_thread::get_id();
  const auto workerThread = co_await offload(loop, pool, [] { return std::this_thread::get_id(); });
  EXPECT_NE(workerThread, loopThread);
  EXPECT_EQ(std::this_thread::get_id(), loopThread);  // resumed on the loop's thread
  co_return 1;
}

}  // namespace

TEST(Offload, ResumesOnTheLoopWithTheWorkersResultOrFailure) {
  VirtualLoop loop;
  WorkerPool pool(2);
  Task<int> onOtherThread = threadsDiffer(loop, pool);
  Task<int> answer = offload(loop, pool, [] { return 6 * 7; });
  Task<void> failure = offload(loop, pool, [] { throw std::runtime_error("unreachable share"); });
  ASSERT_TRUE(
      loop.runUntil([&] { return onOtherThread.done() && answer.done() && failure.done(); }));
  EXPECT_EQ(resultOf(onOtherThread), 1);
  EXPECT_EQ(resultOf(answer), 42);
  EXPECT_THROW(resultOf(failure), std::runtime_error);
}

TEST(Offload, GivesUpAtTheLimitAndIgnoresTheLateAnswer) {
  VirtualLoop loop;
  WorkerPool pool(1);
  Gate gate;
  std::promise<void> started;
  std::atomic<bool> finished{false};
  Task<int> limited = offload(
      loop, pool,
      [&] {
        started.set_value();
        gate.wait();
        finished = true;
        return 1;
      },
      4s);
  started.get_future().wait();
  loop.advance(4s - 1us);
  EXPECT_FALSE(limited.done());
  loop.advance(1us);
  ASSERT_TRUE(limited.done());
  EXPECT_THROW(resultOf(limited), TimeLimitExceeded);

  gate.open();
  Task<int> next = offload(loop, pool, [] { return 2; });
  ASSERT_TRUE(loop.runUntil([&] { return next.done(); }));
  EXPECT_TRUE(finished);
  EXPECT_EQ(resultOf(next), 2);
}

TEST(Offload, AbandonedJobsNeverStartAndThreadsStayBounded) {
  VirtualLoop loop;
  WorkerPool pool(2);
  // Shared with the jobs: the two that run may still be leaving the gate when the test ends.
  auto gate = std::make_shared<Gate>();
  auto started = std::make_shared<std::atomic<int>>(0);
  std::vector<Task<int>> queries;
  for (int i = 0; i < 6; ++i) {
    queries.push_back(offload(
        loop, pool,
        [gate, started] {
          ++*started;
          gate->wait();
          return 0;
        },
        4s));
  }
  loop.advance(4s);
  for (auto& query : queries) {
    ASSERT_TRUE(query.done());
    EXPECT_THROW(resultOf(query), TimeLimitExceeded);
  }
  EXPECT_LE(pool.threadCount(), 2u);
  gate->open();
  Task<int> after = offload(loop, pool, [] { return 3; });
  ASSERT_TRUE(loop.runUntil([&] { return after.done(); }));
  // Only the two jobs that had a thread before the limit ever ran.
  EXPECT_LE(started->load(), 2);
}

TEST(Offload, AWorkerFinishingAfterTheLoopIsGoneIsHarmless) {
  WorkerPool pool(1);
  Gate gate;
  std::promise<void> workerDone;
  {
    VirtualLoop loop;
    offload(loop, pool, [&] {
      gate.wait();
      return 5;
    }).detach();
    loop.runUntilIdle();
  }
  pool.submit([&] { workerDone.set_value(); });
  gate.open();
  workerDone.get_future().wait();  // the late post was refused, nothing crashed
}

TEST(Offload, IdleThreadsEnd) {
  VirtualLoop loop;
  WorkerPool pool(3, 10ms);
  Task<int> one = offload(loop, pool, [] { return 1; });
  ASSERT_TRUE(loop.runUntil([&] { return one.done(); }));
  ASSERT_TRUE(loop.runUntil([&] { return pool.threadCount() == 0; }));
}

namespace {

Task<int> answerAfter(Loop& loop, Duration delay, int answer) {
  co_await loop.sleep(delay);
  co_return answer;
}

}  // namespace

TEST(WithTimeLimit, PassesAQuickResultAndAbandonsASlowOne) {
  VirtualLoop loop;
  Task<int> quick = withTimeLimit(loop, 4s, answerAfter(loop, 1s, 1));
  Task<int> slow = withTimeLimit(loop, 4s, answerAfter(loop, 5s, 2));
  loop.advance(1s);
  ASSERT_TRUE(quick.done());
  EXPECT_EQ(resultOf(quick), 1);
  loop.advance(3s);
  ASSERT_TRUE(slow.done());
  EXPECT_THROW(resultOf(slow), TimeLimitExceeded);
  loop.advance(10s);  // the slow task ends unseen
}

TEST(WorkerPool, QuickJobsShareTheWorkingThreadsAndStuckOnesMakeRoomUpToTheTotal) {
  // (A job preempted for long would count as stuck here; quick ones are told apart in an hour.)
  WorkerPool quick(WorkerPool::Limits{2, 64, 1h}, 30s);
  std::atomic<int> done{0};
  for (int i = 0; i < 2000; ++i) {
    quick.submit([&] { ++done; });
  }
  const auto giveUp = std::chrono::steady_clock::now() + 20s;
  while (done < 2000 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::yield();
  }
  ASSERT_EQ(done.load(), 2000);
  EXPECT_LE(quick.threadCount(), 2u);

  // Jobs that hang: after a while each counts as stuck and another thread may start, never more
  // than four in all; the fifth job waits for a thread.
  WorkerPool pool(WorkerPool::Limits{2, 4, 5ms}, 30s);
  auto gate = std::make_shared<Gate>();
  auto started = std::make_shared<std::atomic<int>>(0);
  auto finished = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < 5; ++i) {
    pool.submit([gate, started, finished] {
      ++*started;
      gate->wait();
      ++*finished;
    });
  }
  while (*started < 4 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(started->load(), 4);
  EXPECT_EQ(pool.threadCount(), 4u);
  EXPECT_TRUE(pool.saturated());
  gate->open();
  while (*finished < 5 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(finished->load(), 5);
}

TEST(WorkerPool, AJobThatKeepsMakingProgressIsNotTakenForStuck) {
  // One working thread; a job of 300 short steps runs longer than the 100 ms after which a job
  // counts as stuck, but says before each step that it is still working: the queued job waits
  // for it rather than getting a thread of its own.
  WorkerPool pool(WorkerPool::Limits{1, 4, 100ms}, 30s);
  std::atomic<bool> longJobDone{false};
  std::atomic<bool> queuedRanBeforeIt{false};
  pool.submit([&] {
    for (int step = 0; step < 300; ++step) {
      WorkerPool::stillWorking();
      std::this_thread::sleep_for(1ms);
    }
    longJobDone = true;
  });
  std::atomic<bool> queuedDone{false};
  pool.submit([&] {
    queuedRanBeforeIt = !longJobDone;
    queuedDone = true;
  });
  const auto giveUp = std::chrono::steady_clock::now() + 20s;
  while (!queuedDone && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(queuedDone.load());
  EXPECT_FALSE(queuedRanBeforeIt.load());
  EXPECT_EQ(pool.threadCount(), 1u);
}

TEST(WorkerPool, APoolItsOwnerWatchesStartsAThreadForAStuckJobOnlyWhenLookedAt) {
  // One working thread whose job hangs, and a job queued behind it: the pool starts no watcher of
  // its own, so the queued job waits until the owner looks, and a look then finds the first job
  // stuck and starts a thread for the second.
  WorkerPool pool(WorkerPool::Limits{1, 4, 5ms, Duration::max(), true}, 30s);
  EXPECT_EQ(pool.watchOnce(), std::nullopt);  // nothing queued: no need to look again
  auto gate = std::make_shared<Gate>();
  std::atomic<bool> hung{false};
  std::atomic<bool> queuedDone{false};
  pool.submit([gate, &hung] {
    hung = true;
    gate->wait();
  });
  pool.submit([&] { queuedDone = true; });
  const auto giveUp = std::chrono::steady_clock::now() + 20s;
  while (!hung && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(1ms);
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(queuedDone.load());
  EXPECT_EQ(pool.threadCount(), 1u);

  EXPECT_NE(pool.watchOnce(), std::nullopt);  // a job was waiting: look again later
  while (!queuedDone && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(queuedDone.load());
  EXPECT_EQ(pool.threadCount(), 2u);
  gate->open();
}

TEST(WorkerPool, AThreadWhoseStepWaitedAddsThreadsForTheJobsQueuedBehindIt) {
  // Nobody looks for stuck jobs here (the owner would, and never does), and no job is stuck for
  // long: the only way the queued job gets a thread is from the busy one, once its step is seen
  // to have waited on something far away.
  WorkerPool pool(WorkerPool::Limits{1, 4, 1h, 100us, true}, 30s);
  auto gate = std::make_shared<Gate>();
  std::atomic<bool> queuedDone{false};
  pool.submit([gate] {
    WorkerPool::stillWorking();
    std::this_thread::sleep_for(2ms);  // a distant share's answer
    WorkerPool::stillWorking();
    gate->wait();
  });
  pool.submit([&] { queuedDone = true; });
  const auto giveUp = std::chrono::steady_clock::now() + 20s;
  while (!queuedDone && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(queuedDone.load());
  EXPECT_EQ(pool.threadCount(), 2u);
  gate->open();
}
