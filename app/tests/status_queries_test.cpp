#include "app/watch/status_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "app/watch/home_state.h"
#include "memory_file_system.h"
#include "runtime/errors.h"
#include "runtime/tests/test_support.h"
#include "runtime/thread_loop.h"
#include "runtime/virtual_loop.h"
#include "runtime/wall_clock.h"

using namespace std::chrono_literals;
using namespace tallowin::app;
using namespace tallowin::runtime;

namespace {

// A round's queries for these paths, slot by slot.
std::vector<RoundQuery> roundOf(const std::vector<std::string>& paths) {
  std::vector<RoundQuery> queries;
  for (std::size_t slot = 0; slot < paths.size(); ++slot) {
    queries.push_back(RoundQuery{slot, std::make_shared<const std::string>(paths[slot])});
  }
  return queries;
}

// Status calls that count themselves; each held path blocks until the test releases it (a share
// that does not answer), and "denied" fails.
class HeldShare : public MemoryFileSystem {
 public:
  explicit HeldShare(std::set<std::string> held) : held_(std::move(held)) {}

  FileStatus queryStatus(const std::string& path) override {
    {
      std::unique_lock lock(mutex_);
      ++calls_[path];
      changed_.wait(lock, [&] { return !held_.contains(path); });
    }
    if (path == "denied") {
      throw FileSystemError("access denied", 5);
    }
    return {DateTime(1000, false), static_cast<std::int64_t>(path.size())};
  }
  void release(const std::string& path) {
    std::lock_guard lock(mutex_);
    held_.erase(path);
    changed_.notify_all();
  }
  int calls(const std::string& path) {
    std::lock_guard lock(mutex_);
    return calls_[path];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> held_;
  std::map<std::string, int> calls_;
};

// Asks for the paths as a pass's first queries, slot i for paths[i].
std::shared_ptr<AnswerRound> askAsRound(VirtualLoop& loop, StatusQueries& queries,
                                        const std::vector<std::string>& paths, Duration limit) {
  auto round = std::make_shared<AnswerRound>(loop, paths.size());
  queries.askRound(round, roundOf(paths), limit);
  return round;
}

// The status a round's slot was filled with; throws the failure it was filled with.
FileStatus statusIn(const AnswerRound& round, std::size_t slot) {
  if (const auto* error = std::get_if<std::exception_ptr>(&round.outcome(slot))) {
    std::rethrow_exception(*error);
  }
  return std::get<FileStatus>(round.outcome(slot));
}

}  // namespace

TEST(StatusQueries, AnswersOrFailsFromAWorker) {
  VirtualLoop loop;
  WorkerPool pool(2);
  HeldShare share({"hung"});
  StatusQueries queries(loop, pool, share);
  Task<FileStatus> ok = queries.query("abc", std::nullopt);
  Task<FileStatus> denied = queries.query("denied", 4s);
  ASSERT_TRUE(loop.runUntil([&] { return ok.done() && denied.done(); }));
  EXPECT_EQ(resultOf(ok), (FileStatus{DateTime(1000, false), 3}));
  EXPECT_THROW(resultOf(denied), FileSystemError);
  EXPECT_EQ(queries.inFlight(), 0u);
}

TEST(StatusQueries, AHungPathHoldsOneThreadAndLaterAskersShareItsAnswer) {
  VirtualLoop loop;
  WorkerPool pool(4);
  HeldShare share({"hung"});
  StatusQueries queries(loop, pool, share);
  Task<FileStatus> first = queries.query("hung", 4s);
  ASSERT_TRUE(loop.runUntil([&] { return share.calls("hung") == 1; }));
  loop.advance(4s);
  EXPECT_THROW(resultOf(first), TimeLimitExceeded);

  // The next pass asks again while the first call still hangs: no second call.
  Task<FileStatus> second = queries.query("hung", 4s);
  Task<FileStatus> unlimited = queries.query("hung", std::nullopt);
  loop.advance(4s);
  EXPECT_THROW(resultOf(second), TimeLimitExceeded);
  EXPECT_EQ(queries.inFlight(), 1u);

  share.release("hung");
  ASSERT_TRUE(loop.runUntil([&] { return unlimited.done(); }));
  EXPECT_EQ(resultOf(unlimited).size, 4);
  EXPECT_EQ(share.calls("hung"), 1);
  EXPECT_EQ(queries.inFlight(), 0u);
}

TEST(StatusQueries, ARoundAllAnsweredLeavesNoTimerToWakeTheLoop) {
  // The limits' sweep and the look for stuck threads both end with the round: an idle program's
  // loop sleeps until its next pass.
  VirtualLoop loop;
  WorkerPool pool(kStatusQueryThreads, 30s);
  HeldShare share({});
  StatusQueries queries(loop, pool, share);
  auto round = askAsRound(loop, queries, {"a", "b", "c", "d"}, 4s);
  EXPECT_NE(loop.nextTimerDue(), std::nullopt);
  ASSERT_TRUE(loop.runUntil([&] {
    return round->settled(0) && round->settled(1) && round->settled(2) && round->settled(3);
  }));
  EXPECT_EQ(loop.nextTimerDue(), std::nullopt);
}

TEST(StatusQueries, ARoundsHungQueryIsGivenUpAtItsLimitAndLaterAskersShareItsAnswer) {
  VirtualLoop loop;
  WorkerPool pool(WorkerPool::Limits{2, 8, 5ms}, 30s);
  HeldShare share({"hung"});
  StatusQueries queries(loop, pool, share);
  auto first = askAsRound(loop, queries, {"ok", "hung", "denied"}, 4s);
  ASSERT_TRUE(loop.runUntil([&] { return first->settled(0) && first->settled(2); }));
  EXPECT_EQ(statusIn(*first, 0).size, 2);
  EXPECT_THROW(statusIn(*first, 2), FileSystemError);
  EXPECT_FALSE(first->settled(1));
  loop.advance(4s);
  EXPECT_THROW(statusIn(*first, 1), TimeLimitExceeded);
  EXPECT_EQ(queries.inFlight(), 1u);
  EXPECT_EQ(first.use_count(), 1);  // every slot is filled: the queries hold the round no more

  // The next pass, and a query without a limit, join the call that still hangs.
  auto second = askAsRound(loop, queries, {"hung"}, 4s);
  Task<FileStatus> unlimited = queries.query("hung", std::nullopt);
  loop.advance(4s);
  EXPECT_THROW(statusIn(*second, 0), TimeLimitExceeded);
  share.release("hung");
  ASSERT_TRUE(loop.runUntil([&] { return unlimited.done(); }));
  EXPECT_EQ(resultOf(unlimited).size, 4);
  EXPECT_EQ(share.calls("hung"), 1);
  EXPECT_EQ(queries.inFlight(), 0u);
}

TEST(StatusQueries, AQueryEveryoneGaveUpOnBeforeItStartedNeverRuns) {
  VirtualLoop loop;
  WorkerPool pool(1);
  HeldShare share({"hung"});
  StatusQueries queries(loop, pool, share);
  Task<FileStatus> blocker = queries.query("hung", std::nullopt);
  ASSERT_TRUE(loop.runUntil([&] { return share.calls("hung") == 1; }));
  Task<FileStatus> queued = queries.query("queued", 4s);
  loop.advance(4s);
  EXPECT_THROW(resultOf(queued), TimeLimitExceeded);

  share.release("hung");
  ASSERT_TRUE(loop.runUntil([&] { return blocker.done() && queries.inFlight() == 0; }));
  EXPECT_EQ(share.calls("queued"), 0);

  Task<FileStatus> again = queries.query("queued", 4s);
  ASSERT_TRUE(loop.runUntil([&] { return again.done(); }));
  EXPECT_EQ(resultOf(again).size, 6);
  EXPECT_EQ(share.calls("queued"), 1);
}

TEST(StatusQueries, TheLimitCountsFromWhenTheQueryStartsRunning) {
  for (const bool asRound : {false, true}) {
    SCOPED_TRACE(asRound ? "asked as a round" : "asked alone");
    VirtualLoop loop;
    // One working thread that never counts as stuck: the second query waits for it.
    WorkerPool pool(WorkerPool::Limits{1, 2, 1h}, 30s);
    HeldShare share({"first", "queued"});
    StatusQueries queries(loop, pool, share);
    Task<FileStatus> first = queries.query("first", std::nullopt);
    ASSERT_TRUE(loop.runUntil([&] { return share.calls("first") == 1; }));
    std::optional<Task<FileStatus>> queued;
    std::shared_ptr<AnswerRound> round;
    if (asRound) {
      round = askAsRound(loop, queries, {"queued"}, 4s);
    } else {
      queued = queries.query("queued", 4s);
    }
    const auto answered = [&] { return asRound ? round->settled(0) : queued->done(); };
    loop.advance(6s);  // waiting for a thread does not use up the limit
    EXPECT_FALSE(answered());
    EXPECT_EQ(share.calls("queued"), 0);

    share.release("first");
    ASSERT_TRUE(loop.runUntil([&] { return share.calls("queued") == 1; }));  // runs from 6 s
    loop.advance(4s - 1ms);
    EXPECT_FALSE(answered());
    loop.advance(1ms);
    if (asRound) {
      EXPECT_THROW(statusIn(*round, 0), TimeLimitExceeded);
    } else {
      EXPECT_THROW(resultOf(*queued), TimeLimitExceeded);
    }
    share.release("queued");
    ASSERT_TRUE(loop.runUntil([&] { return queries.inFlight() == 0; }));
  }
}

TEST(StatusQueries, StuckQueriesLetOthersRunOnFurtherThreadsUpToTheBound) {
  VirtualLoop loop;
  WorkerPool pool(WorkerPool::Limits{1, 3, 5ms}, 30s);
  HeldShare share({"dead-1", "dead-2", "dead-3", "healthy"});
  StatusQueries queries(loop, pool, share);
  std::vector<Task<FileStatus>> asked;
  for (const char* path : {"dead-1", "dead-2", "dead-3", "healthy"}) {
    asked.push_back(queries.query(path, 4s));
  }
  // Each stuck query frees its place for the next, until three threads hang.
  ASSERT_TRUE(loop.runUntil([&] { return share.calls("dead-3") == 1; }));
  ASSERT_TRUE(loop.runUntil([&] { return pool.saturated(); }));
  EXPECT_EQ(pool.threadCount(), 3u);
  EXPECT_EQ(share.calls("healthy"), 0);
  // With every thread hanging, the healthy file cannot be asked: it gives up at its limit too.
  loop.advance(4s);
  for (auto& task : asked) {
    EXPECT_THROW(resultOf(task), TimeLimitExceeded);
  }
  // The next pass asks the same dead paths again: they join their hanging queries.
  Task<FileStatus> again = queries.query("dead-1", 4s);
  EXPECT_EQ(pool.threadCount(), 3u);
  share.release("dead-1");
  share.release("dead-2");
  share.release("dead-3");
  ASSERT_TRUE(loop.runUntil([&] { return again.done(); }));
  EXPECT_EQ(resultOf(again).size, 6);
  EXPECT_EQ(share.calls("dead-1"), 1);
  // The other released calls are answered too before the share goes away with the test.
  ASSERT_TRUE(loop.runUntil([&] { return queries.inFlight() == 0; }));
  EXPECT_EQ(share.calls("healthy"), 0);  // nobody waits for it any more
}

TEST(StatusQueries, HealthyAnswersDoNotWaitBehindHungQueries) {
  // Answers come back on the loop as soon as their queries end, whether the hung queries were
  // asked before them (a dead share left over from an earlier pass) or after them (a dead file
  // further down the same list). Virtual time stands still: nothing waits for a limit.
  struct Case {
    const char* what;
    bool hungAskedFirst;
  };
  for (const Case c : {Case{"hung asked first", true}, Case{"hung asked last", false}}) {
    SCOPED_TRACE(c.what);
    VirtualLoop loop;
    WorkerPool pool(WorkerPool::Limits{4, 64, 5ms}, 30s);
    HeldShare share({"dead-1", "dead-2", "dead-3"});
    StatusQueries queries(loop, pool, share);
    std::vector<Task<FileStatus>> hung;
    const auto askHung = [&] {
      for (const char* path : {"dead-1", "dead-2", "dead-3"}) {
        hung.push_back(queries.query(path, 4s));
      }
      ASSERT_TRUE(loop.runUntil([&] { return share.calls("dead-3") == 1; }));
    };
    if (c.hungAskedFirst) {
      askHung();
    }
    std::vector<Task<FileStatus>> healthy;
    for (int i = 0; i < 10; ++i) {
      healthy.push_back(queries.query("healthy-" + std::to_string(i), 4s));
    }
    if (!c.hungAskedFirst) {
      askHung();
    }
    const bool answered = loop.runUntil(
        [&] {
          return std::all_of(healthy.begin(), healthy.end(), [](auto& t) { return t.done(); });
        },
        std::chrono::seconds(10));
    for (auto& task : hung) {
      EXPECT_FALSE(task.done());
    }
    for (const char* path : {"dead-1", "dead-2", "dead-3"}) {
      share.release(path);
    }
    EXPECT_TRUE(answered);
    loop.advance(4s);
    for (auto& task : healthy) {
      EXPECT_EQ(resultOf(task).size, 9);
    }
    ASSERT_TRUE(loop.runUntil([&] { return queries.inFlight() == 0; }));
  }
}

TEST(StatusQueries, QueriesThatHangAnywhereInALongBatchHoldBackNoneOfTheOthers) {
  // A long batch is worked through in stretches of neighbours, a thread to a stretch; a query
  // that hangs may be anywhere in one, and so may the last query another thread takes. Every
  // thread that hangs frees a place for another, which must go on with all the rest, those after
  // the hung ones in their stretches included. Virtual time stands still: nothing waits for a
  // limit.
  struct Case {
    const char* what;
    int count;
    std::function<bool(int)> hangs;
  };
  const Case cases[] = {
      {"the first", 200, [](int i) { return i == 0; }},
      {"one amid a stretch", 200, [](int i) { return i == 11; }},
      {"the last", 200, [](int i) { return i == 199; }},
      {"every third", 200, [](int i) { return i % 3 == 0; }},
      {"all but the last", 40, [](int i) { return i != 39; }},
      {"a short batch, all but the first", 5, [](int i) { return i != 0; }},
  };
  for (const bool asRound : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (asRound ? ", asked as a round" : ", asked one by one"));
      std::set<std::string> held;
      std::vector<std::string> paths;
      for (int i = 0; i < c.count; ++i) {
        paths.push_back("file-" + std::to_string(i));
        if (c.hangs(i)) {
          held.insert(paths.back());
        }
      }
      VirtualLoop loop;
      WorkerPool pool(WorkerPool::Limits{1, held.size() + 1, 5ms}, 30s);
      HeldShare share(held);
      StatusQueries queries(loop, pool, share);
      std::vector<Task<FileStatus>> asked;
      std::shared_ptr<AnswerRound> round;
      if (asRound) {
        round = askAsRound(loop, queries, paths, 4s);
      } else {
        for (const std::string& path : paths) {
          asked.push_back(queries.query(path, 4s));
        }
      }
      const auto answered = [&](int i) { return asRound ? round->settled(i) : asked[i].done(); };
      const bool othersAnswered = loop.runUntil(
          [&] {
            for (int i = 0; i < c.count; ++i) {
              if (!c.hangs(i) && !answered(i)) {
                return false;
              }
            }
            return true;
          },
          std::chrono::seconds(10));
      for (const std::string& path : held) {
        share.release(path);
      }
      EXPECT_TRUE(othersAnswered);
      ASSERT_TRUE(loop.runUntil([&] {
        for (int i = 0; i < c.count; ++i) {
          if (!answered(i)) {
            return false;
          }
        }
        return true;
      }));
      for (int i = 0; i < c.count; ++i) {
        EXPECT_EQ(asRound ? statusIn(*round, i).size : resultOf(asked[i]).size,
                  std::ssize(paths[i]));
      }
      if (asRound) {
        EXPECT_EQ(round.use_count(), 1);
      }
    }
  }
}

TEST(StatusQueries, APassTakesHealthyFilesAsSoonAsTheListAllowsWhileOthersHang) {
  VirtualLoop loop;
  LoopWallClock clock{loop, std::chrono::sys_days{std::chrono::year{2026} / 12 / 15}};
  WorkerPool pool(WorkerPool::Limits{4, 64, 5ms}, 30s);
  WorkerPool inlinePool{WorkerPool::RunInline{}};
  MemoryFileSystem settingsDisk;
  Store store(loop, inlinePool, settingsDisk);
  HeldShare share({"dead-1", "dead-2"});
  StatusQueries queries(loop, pool, share);
  auto home = std::make_shared<HomeState>(
      HomeServices{loop, clock, store,
                   [&](const std::string& path, std::optional<Duration> limit) {
                     return queries.query(path, limit);
                   },
                   [](std::shared_ptr<Target>) -> Task<void> { co_return; }, [] {},
                   [&](const std::shared_ptr<AnswerRound>& round, std::vector<RoundQuery> asked,
                       Duration limit) { queries.askRound(round, std::move(asked), limit); }});
  const auto watch = [&](const std::string& path) {
    auto target = std::make_shared<Target>();
    target->path = path;
    home->targets.push_back(target);
    return target;
  };
  std::vector<std::shared_ptr<Target>> before;
  for (int i = 0; i < 5; ++i) {
    before.push_back(watch("before-" + std::to_string(i)));
  }
  watch("dead-1");
  watch("dead-2");
  auto after = watch("after");

  // The files before the dead ones are taken while those hang; the rest waits for the limit.
  Task<void> first = home->_check();
  const bool takenBeforeTheLimit = loop.runUntil(
      [&] { return before.back()->status == kStatusWatching; }, std::chrono::seconds(10));
  EXPECT_EQ(after->status, kStatusWaiting);
  // Every query has started, so each limit runs from now at the latest.
  ASSERT_TRUE(loop.runUntil([&] {
    return share.calls("dead-1") == 1 && share.calls("dead-2") == 1 && share.calls("after") == 1;
  }));
  loop.advance(4s);
  ASSERT_TRUE(loop.runUntil([&] { return first.done(); }));
  EXPECT_EQ(after->status, kStatusWatching);
  EXPECT_EQ(home->targets[5]->status, kStatusError);

  // The dead files are removed while their queries still hang: the next pass is not held up by
  // them at all.
  home->targets.erase(home->targets.begin() + 5, home->targets.begin() + 7);
  const int writesBefore = settingsDisk.writeCount;
  Task<void> second = home->_check();
  const bool savedBeforeTheLimit =
      loop.runUntil([&] { return second.done(); }, std::chrono::seconds(10));
  EXPECT_GT(settingsDisk.writeCount, writesBefore);

  share.release("dead-1");
  share.release("dead-2");
  loop.advance(4s);
  ASSERT_TRUE(loop.runUntil([&] { return second.done() && queries.inFlight() == 0; }));
  EXPECT_TRUE(takenBeforeTheLimit);
  EXPECT_TRUE(savedBeforeTheLimit);
  loop.shutDown();
}

namespace {

// Status calls that each take a set time, as on a distant share; counts how many run at once.
class DistantShare : public MemoryFileSystem {
 public:
  explicit DistantShare(std::chrono::microseconds latency) : latency_(latency) {}

  FileStatus queryStatus(const std::string&) override {
    const std::size_t now = ++running_;
    std::size_t most = mostAtOnce_.load();
    while (now > most && !mostAtOnce_.compare_exchange_weak(most, now)) {
    }
    std::this_thread::sleep_for(latency_);
    --running_;
    return {DateTime(1000, false), 1};
  }
  std::size_t mostAtOnce() const { return mostAtOnce_; }

 private:
  std::chrono::microseconds latency_;
  std::atomic<std::size_t> running_{0};
  std::atomic<std::size_t> mostAtOnce_{0};
};

// Asks for `count` paths at once and runs the loop until every answer is in (or 20 s have
// passed). A real loop: the loop's timers look for stuck threads of the program's own pool.
bool askAll(ThreadLoop& loop, StatusQueries& queries, int count) {
  std::vector<Task<FileStatus>> asked;
  for (int i = 0; i < count; ++i) {
    asked.push_back(queries.query("file-" + std::to_string(i), 4s));
  }
  const auto allDone = [&] {
    return std::all_of(asked.begin(), asked.end(), [](auto& t) { return t.done(); });
  };
  Timer check = loop.startPeriodicTimer(1ms, [&] {
    if (allDone()) {
      loop.quit();
    }
  });
  Timer guard = loop.startTimer(20s, [&] { loop.quit(); });
  loop.run();
  return allDone();
}

}  // namespace

TEST(StatusQueries, ASlowShareIsAskedByManyThreadsAtOnceAQuickOneByTheWorkingFew) {
  struct Case {
    const char* what;
    std::chrono::microseconds latency;
    int queries;
    std::size_t leastAtOnce;
    std::size_t mostAtOnce;
  };
  const Case cases[] = {
      // Queued queries wait far longer than one takes: threads are added, up to the bound.
      {"20 ms a query", 20ms, 400, 16, kStatusQueryThreads.total},
      // Work for the cores, which more threads would not speed up.
      {"local speed", 0us, 4000, 1, kStatusQueryThreads.working},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ThreadLoop loop;
    WorkerPool pool(kStatusQueryThreads, 30s);
    DistantShare share(c.latency);
    StatusQueries queries(loop, pool, share);
    ASSERT_TRUE(askAll(loop, queries, c.queries / 2));  // the share's pace is learnt
    ASSERT_TRUE(askAll(loop, queries, c.queries));
    EXPECT_GE(share.mostAtOnce(), c.leastAtOnce);
    EXPECT_LE(share.mostAtOnce(), c.mostAtOnce);
    EXPECT_LE(pool.threadCount(), c.mostAtOnce);
  }
}

TEST(StatusQueries, EveryThreadOfTheProgramsQueriesEndsOnceIdleForThePoolsIdleLife) {
  ThreadLoop loop;
  WorkerPool pool(kStatusQueryThreads, 20ms);
  DistantShare share(5ms);
  StatusQueries queries(loop, pool, share);
  ASSERT_TRUE(askAll(loop, queries, 100));
  EXPECT_GT(share.mostAtOnce(), kStatusQueryThreads.working);
  // Idle in the tray the program keeps no query thread: each holds about a megabyte under Wine.
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (pool.threadCount() != 0 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(pool.threadCount(), 0u);
}

TEST(StatusQueries, WithTheLoopWatchingForStuckThreadsQueriesThatHangHoldBackNoneOfTheOthers) {
  // The program's pool has no watcher thread of its own: the loop's timers start a thread in
  // place of each that hangs, for the queries asked one by one and for a pass's round alike.
  for (const bool asRound : {false, true}) {
    SCOPED_TRACE(asRound ? "asked as a round" : "asked one by one");
    std::set<std::string> held;
    std::vector<std::string> paths;
    for (int i = 0; i < 60; ++i) {
      paths.push_back("file-" + std::to_string(i));
      if (i % 12 == 5) {
        held.insert(paths.back());
      }
    }
    ThreadLoop loop;
    WorkerPool pool(WorkerPool::Limits{1, held.size() + 1, 5ms, Duration::max(), true}, 30s);
    HeldShare share(held);
    StatusQueries queries(loop, pool, share);
    std::vector<Task<FileStatus>> asked;
    std::shared_ptr<AnswerRound> round;
    if (asRound) {
      round = std::make_shared<AnswerRound>(loop, paths.size());
      queries.askRound(round, roundOf(paths), 4s);
    } else {
      for (const std::string& path : paths) {
        asked.push_back(queries.query(path, 4s));
      }
    }
    const auto othersAnswered = [&] {
      for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!held.contains(paths[i]) && !(asRound ? round->settled(i) : asked[i].done())) {
          return false;
        }
      }
      return true;
    };
    // Before any limit: each hung query is left behind once it has run for 5 ms.
    Timer check = loop.startPeriodicTimer(1ms, [&] {
      if (othersAnswered()) {
        loop.quit();
      }
    });
    Timer guard = loop.startTimer(3s, [&] { loop.quit(); });
    loop.run();
    EXPECT_TRUE(othersAnswered());
    for (const std::string& path : held) {
      share.release(path);
    }
  }
}

TEST(StatusQueries, AnswersHeldBackByAThreadThatThenHangsReachTheLoopAtItsNextLook) {
  // The only thread there may be answers two quick queries, keeps them back to gather more, and
  // hangs on the third with a fourth still untaken: no other thread can come to send them, and
  // the loop's next look for stuck threads takes them.
  ThreadLoop loop;
  WorkerPool pool(WorkerPool::Limits{1, 1, 100ms, Duration::max(), true}, 30s);
  HeldShare share({"hung"});
  StatusQueries queries(loop, pool, share);
  auto round = std::make_shared<AnswerRound>(loop, 4);
  queries.askRound(round, roundOf({"a", "b", "hung", "c"}), 4s);
  Timer check = loop.startPeriodicTimer(1ms, [&] {
    if (round->settled(0) && round->settled(1)) {
      loop.quit();
    }
  });
  Timer guard = loop.startTimer(3s, [&] { loop.quit(); });
  loop.run();
  EXPECT_TRUE(round->settled(0) && round->settled(1));
  EXPECT_FALSE(round->settled(2));
  share.release("hung");
}
