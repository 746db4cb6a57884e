// The thread reserve on real threads: what waits there, what ends, and pools sharing it.
#include "runtime/thread_reserve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "runtime/worker_pool.h"

using namespace std::chrono_literals;
using namespace tallowin::runtime;

namespace {

// Waits, without a limit that could fail a slow machine, for what another thread brings about.
void eventually(const std::function<bool()>& condition) {
  const auto giveUp = std::chrono::steady_clock::now() + 30s;
  while (!condition() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(1ms);
  }
}

// The thread a body ran on, once it has run.
std::thread::id runAndWait(const std::function<void(std::function<void()>)>& start) {
  std::promise<std::thread::id> ran;
  auto id = ran.get_future();
  start([&ran] { ran.set_value(std::this_thread::get_id()); });
  return id.get();
}

}  // namespace

TEST(ThreadReserve, WorkThatComesBackRunsOnAWaitingThreadAndIdleThreadsEnd) {
  ThreadReserve reserve(200ms);
  const auto start = reserve.starter();
  const std::thread::id first = runAndWait(start);
  eventually([&] { return reserve.waitingCount() == 1; });
  EXPECT_EQ(runAndWait(start), first);
  eventually([&] { return reserve.waitingCount() == 1; });

  // Two bodies at once need a second thread; once both are done, both end in time.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> running{0};
  for (int i = 0; i < 2; ++i) {
    start([&running, released] {
      ++running;
      released.wait();
    });
  }
  eventually([&] { return running == 2; });
  EXPECT_EQ(reserve.threadCount(), 2u);
  release.set_value();
  eventually([&] { return reserve.threadCount() == 0; });
  EXPECT_EQ(reserve.threadCount(), 0u);
}

TEST(ThreadReserve, AStarterThatOutlivesItsReserveStillRunsWhatItIsGiven) {
  std::optional<ThreadReserve> reserve(std::in_place, 1h);
  const auto start = reserve->starter();
  runAndWait(start);
  eventually([&] { return reserve->waitingCount() == 1; });
  reserve.reset();  // the waiting thread is let go
  EXPECT_NE(runAndWait(start), std::this_thread::get_id());
}

TEST(ThreadReserve, PoolsSharingItTakeTurnsOnOneThreadAndAHungJobHoldsOnlyItsOwn) {
  ThreadReserve reserve(1h);
  WorkerPool queries(WorkerPool::Limits{1, 4, 5ms}, 0ms, reserve.starter());
  WorkerPool saves(1, 0ms, reserve.starter());
  // A query, then a save: the save runs on the thread the query ran on, which went back to the
  // reserve when its pool had nothing more.
  const std::thread::id queryThread = runAndWait([&](auto job) { queries.submit(job); });
  eventually([&] { return reserve.waitingCount() == 1 && queries.threadCount() == 0; });
  EXPECT_EQ(runAndWait([&](auto job) { saves.submit(job); }), queryThread);

  // A query that hangs keeps its thread; a save meanwhile gets another.
  eventually([&] { return reserve.waitingCount() == 1 && saves.threadCount() == 0; });
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::thread::id> hungOn;
  queries.submit([&hungOn, released] {
    hungOn.set_value(std::this_thread::get_id());
    released.wait();
  });
  const std::thread::id hungThread = hungOn.get_future().get();
  EXPECT_NE(runAndWait([&](auto job) { saves.submit(job); }), hungThread);
  EXPECT_EQ(reserve.threadCount(), 2u);
  release.set_value();
}

TEST(ThreadReserve, KeptThreadsWaitBeyondTheSpareLifeAndServeWhatComesLater) {
  ThreadReserve reserve(0ms, 1);
  const auto start = reserve.starter();
  // Two bodies at once make two threads. Once both are done, one ends at once; one is kept.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> running{0};
  std::promise<std::thread::id> ids[2];
  for (auto& id : ids) {
    start([&running, &id, released] {
      id.set_value(std::this_thread::get_id());
      ++running;
      released.wait();
    });
  }
  eventually([&] { return running == 2; });
  const std::thread::id first = ids[0].get_future().get();
  const std::thread::id second = ids[1].get_future().get();
  release.set_value();
  eventually([&] { return reserve.threadCount() == 1 && reserve.waitingCount() == 1; });
  EXPECT_EQ(reserve.threadCount(), 1u);

  // The kept thread serves each later body and is kept again after it.
  for (int i = 0; i < 2; ++i) {
    const std::thread::id served = runAndWait(start);
    EXPECT_TRUE(served == first || served == second);
    eventually([&] { return reserve.waitingCount() == 1; });
    EXPECT_EQ(reserve.threadCount(), 1u);
  }
}
