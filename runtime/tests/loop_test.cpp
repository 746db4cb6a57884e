/*
 * Checks a hand-moved loop: tests queue posts, timers and coroutines, move the clock with
 * advance(), then compare a log or tick list with the exact order expected. Callbacks and
 * coroutines write to locals of the test by reference, so whatever they touch must outlive the
 * loop or be finished with before the scope ends. Further tests cover completions, which settle
 * once, a wall clock tied to the loop, and running posts from another thread while timers are held
 * back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/completion.h"
#include "runtime/errors.h"
#include "runtime/virtual_loop.h"
#include "runtime/wall_clock.h"
#include "test_support.h"

using namespace std::chrono_literals;
using namespace tallowin::runtime;

namespace {

using Log = std::vector<std::string>;

// The virtual clock begins at TimePoint{}, so this is the total time advanced so far, cut to whole
// milliseconds.
std::chrono::milliseconds sinceStart(const VirtualLoop& loop) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(loop.now() - TimePoint{});
}

// Holds references, so the loop and the log must outlive the frame. The LiveCounter drops back
// when the frame is destroyed, which lets a test see that stopping really freed it.
Task<void> sleepForever(VirtualLoop& loop, Log& log) {
  LiveCounter frame;
  try {
    co_await loop.sleep(24h);
    log.push_back("woke");
  } catch (const LoopStopped&) {
    log.push_back("stopped");
  }
  // A wait started while the loop stops fails at once instead of suspending again.
  try {
    co_await loop.sleep(1s);
  } catch (const LoopStopped&) {
    log.push_back("stopped again");
  }
}

Task<int> awaitCompletion(Completion<int> completion) {
  co_return co_await completion;
}

}  // namespace

TEST(VirtualLoop, RunsPostsFirstThenTimersByDueTimeAndArmingOrder) {
  VirtualLoop loop;
  Log log;
  // Armed first but due last, which shows that due time outranks arming order.
  Timer late = loop.startTimer(30ms, [&] { log.push_back("30ms"); });
  Timer firstAt10 = loop.startTimer(10ms, [&] {
    log.push_back("10ms a");
    // A post made by a timer callback runs before the next timer, even one due at the same
    // instant, so its entry lands between "10ms a" and "10ms b".
    loop.post([&] { log.push_back("posted by 10ms a"); });
  });
  Timer secondAt10 = loop.startTimer(10ms, [&] { log.push_back("10ms b"); });
  loop.post([&] { log.push_back("post"); });

  loop.runUntilIdle();
  EXPECT_EQ(log, Log{"post"});
  loop.advance(10ms);
  EXPECT_EQ(log, (Log{"post", "10ms a", "posted by 10ms a", "10ms b"}));
  EXPECT_FALSE(firstAt10.active());
  EXPECT_TRUE(late.active());
  loop.advance(1h);
  EXPECT_EQ(log.back(), "30ms");
  // The clock ends at the full span asked for, not at the last timer fired at 30 ms.
  EXPECT_EQ(sinceStart(loop), 1h + 10ms);
}

TEST(VirtualLoop, PeriodicTimerTicksOnePeriodAfterArmingAndKeepsItsPhase) {
  VirtualLoop loop;
  std::vector<std::chrono::milliseconds> ticks;
  // Arming at 3 ms instead of 0 makes the phase visible: ticks must fall at 10003 ms, not at 10000
  // ms.
  loop.advance(3ms);
  Timer timer = loop.startPeriodicTimer(10s, [&] { ticks.push_back(sinceStart(loop)); });
  // Reaches 10002 ms, one millisecond short of the first tick.
  loop.advance(10s - 1ms);
  EXPECT_TRUE(ticks.empty());
  // Reaches 35002 ms: the ticks at 10003, 20003 and 30003 ms have passed and the one at 40003 ms
  // has not.
  loop.advance(25s);
  EXPECT_EQ(ticks, (std::vector<std::chrono::milliseconds>{10003ms, 20003ms, 30003ms}));
}

TEST(VirtualLoop, CancellingOrReplacingATimerStopsIt) {
  VirtualLoop loop;
  int ticks = 0;
  // Declared before it is armed because the callback refers to the variable to cancel it.
  Timer timer;
  timer = loop.startPeriodicTimer(1s, [&] {
    if (++ticks == 2) {
      timer.cancel();  // from inside its own tick
    }
  });
  loop.advance(10s);
  EXPECT_EQ(ticks, 2);
  EXPECT_FALSE(timer.active());

  int replaced = 0;
  timer = loop.startPeriodicTimer(1s, [&] { ++replaced; });
  // Assigning over an active timer cancels the old one. If it lived on, the next second would give
  // 101 instead of 100.
  timer = loop.startPeriodicTimer(1s, [&] { replaced += 100; });
  loop.advance(1s);
  EXPECT_EQ(replaced, 100);
  {
    // Leaves scope before it is due, which cancels it. The periodic timer then adds two ticks of
    // 100 to the 100 already there, giving 300.
    Timer dropped = loop.startTimer(1s, [&] { replaced = -1; });
  }
  loop.advance(2s);
  EXPECT_EQ(replaced, 300);
}

TEST(VirtualLoop, RejectsAPeriodThatIsNotPositive) {
  VirtualLoop loop;
  EXPECT_THROW(loop.startPeriodicTimer(0s, [] {}), std::invalid_argument);
  EXPECT_THROW(loop.startPeriodicTimer(-1s, [] {}), std::invalid_argument);
}

TEST(VirtualLoop, StoppingUnwindsSuspendedCoroutinesAndRefusesNewWork) {
  // Outlives both loops, because stopping a loop resumes the coroutines and they still write here.
  Log log;
  {
    VirtualLoop loop;
    sleepForever(loop, log).detach();
    Completion<int> never(loop);
    Task<int> waiting = awaitCompletion(never);
    // Counts the sleeper alone, as awaitCompletion() holds no LiveCounter.
    EXPECT_EQ(LiveCounter::live, 1);

    loop.shutDown();
    EXPECT_EQ(log, (Log{"stopped", "stopped again"}));
    EXPECT_EQ(LiveCounter::live, 0);
    ASSERT_TRUE(waiting.done());
    EXPECT_THROW(resultOf(waiting), LoopStopped);

    bool ran = false;
    // After the stop a post is dropped and a timer comes back inactive; neither throws.
    loop.post([&] { ran = true; });
    EXPECT_FALSE(loop.startTimer(1ms, [&] { ran = true; }).active());
    loop.advance(1s);
    EXPECT_FALSE(ran);
  }
  {
    VirtualLoop loop;  // destruction alone does the same
    sleepForever(loop, log).detach();
  }
  EXPECT_EQ(LiveCounter::live, 0);
}

TEST(Completion, DeliversAResultOrFailureOnceWhetherSettledBeforeOrAfterTheAwait) {
  VirtualLoop loop;
  Completion<int> early(loop);
  early.resolve(1);
  early.resolve(2);  // the first settlement wins
  Task<int> fromEarly = awaitCompletion(early);
  EXPECT_EQ(resultOf(fromEarly), 1);

  Completion<int> late(loop);
  Task<int> fromLate = awaitCompletion(late);
  // Nothing has settled the completion yet, so the coroutine is suspended in its await.
  EXPECT_FALSE(fromLate.done());
  late.fail(std::make_exception_ptr(std::runtime_error("no")));
  // Ignored, since the failure came first; the task still ends with the runtime_error.
  late.resolve(3);
  ASSERT_TRUE(fromLate.done());
  EXPECT_THROW(resultOf(fromLate), std::runtime_error);
}

TEST(LoopWallClock, FollowsTheLoopFromItsStart) {
  VirtualLoop loop;
  const auto start = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + 9h;
  LoopWallClock clock(loop, start);
  loop.advance(90s);
  EXPECT_EQ(clock.now(), start + 90s);
}

TEST(VirtualLoop, RunPostedUntilRunsPostsFromOtherThreadsButFiresNoTimer) {
  VirtualLoop loop;
  Log log;
  Timer due = loop.startTimer(0ms, [&] { log.push_back("timer"); });
  // A plain bool is enough: the worker thread merely posts, and the callback that sets it runs on
  // the thread that reads it.
  bool settled = false;
  std::thread worker([&] {
    loop.post([&] {
      log.push_back("from a worker");
      loop.post([&] {
        log.push_back("posted by it");
        settled = true;
      });
    });
  });
  EXPECT_TRUE(loop.runPostedUntil([&] { return settled; }, 20s));
  worker.join();
  EXPECT_EQ(log, (Log{"from a worker", "posted by it"}));

  // What never settles is given up at the limit, still without a timer.
  EXPECT_FALSE(loop.runPostedUntil([] { return false; }, 20ms));
  // The timer has been due since 0 ms, yet the log still holds just the two posts; runUntilIdle()
  // then lets it fire.
  EXPECT_EQ(log.size(), 2u);
  loop.runUntilIdle();
  EXPECT_EQ(log.back(), "timer");

  // Nor do callbacks that keep posting more hold it past the limit.
  std::function<void()> again = [&] { loop.post(again); };
  loop.post(again);
  EXPECT_FALSE(loop.runPostedUntil([] { return false; }, 20ms));
  // Stops the loop while `again` still exists, because the callback left in the queue refers to
  // it.
  loop.shutDown();
}
