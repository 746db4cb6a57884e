/*
 * Checks when a task's body runs, how its result or failure reaches whoever awaits it, and when
 * its frame is freed. The helper coroutines suspend on a virtual loop, so advance() decides
 * exactly when each resumes, and a LiveCounter in some frames shows whether they still exist.
 */
#include "runtime/task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/virtual_loop.h"
#include "test_support.h"

using namespace std::chrono_literals;
using tallowin::runtime::Task;
using tallowin::runtime::VirtualLoop;

namespace {

Task<int> sleepThenAnswer(VirtualLoop& loop, std::vector<std::string>& log, int answer) {
  LiveCounter frame;
  log.push_back("started");
  co_await loop.sleep(100ms);
  log.push_back("resumed");
  co_return answer;
}

// With a zero delay it throws before suspending at all, so the failure happens inside the call
// that creates the task; otherwise it happens when the loop resumes it.
Task<int> failAfter(VirtualLoop& loop, std::chrono::milliseconds delay) {
  LiveCounter frame;
  if (delay > 0ms) {
    co_await loop.sleep(delay);
  }
  throw std::runtime_error("broken");
}

Task<int> immediate(int value) {
  co_return value;
}

Task<void> awaitBoth(VirtualLoop& loop, std::vector<std::string>& log, int& sum) {
  // This task ends without suspending, so the sum is already 2 when the call to awaitBoth()
  // returns.
  sum = co_await immediate(2);
  // The awaited 40 is added after the resume, giving 42.
  sum += co_await sleepThenAnswer(loop, log, 40);
}

Task<std::string> catchFailure(VirtualLoop& loop, std::chrono::milliseconds delay) {
  try {
    co_await failAfter(loop, delay);
  } catch (const std::runtime_error& error) {
    co_return error.what();
  }
  co_return "no failure";
}

}  // namespace

TEST(Task, RunsAtOnceUpToItsFirstSuspension) {
  VirtualLoop loop;
  std::vector<std::string> log;
  Task<int> task = sleepThenAnswer(loop, log, 7);
  EXPECT_EQ(log, std::vector<std::string>{"started"});
  EXPECT_FALSE(task.done());
  // One millisecond short of the 100 ms sleep, so the task must still be suspended.
  loop.advance(99ms);
  EXPECT_FALSE(task.done());
  loop.advance(1ms);
  EXPECT_TRUE(task.done());
  EXPECT_EQ(log, (std::vector<std::string>{"started", "resumed"}));
}

TEST(Task, AwaitingGivesTheResultOfSynchronousAndSuspendedTasks) {
  VirtualLoop loop;
  std::vector<std::string> log;
  int sum = 0;
  Task<void> task = awaitBoth(loop, log, sum);
  EXPECT_EQ(sum, 2);
  loop.advance(100ms);
  EXPECT_TRUE(task.done());
  EXPECT_EQ(sum, 42);
}

TEST(Task, FailureReachesTheAwaitingCaller) {
  for (auto delay : {0ms, 50ms}) {  // failing before and after the first suspension
    VirtualLoop loop;
    Task<std::string> task = catchFailure(loop, delay);
    // Needed for the 50 ms case; the 0 ms task has already ended by now.
    loop.advance(50ms);
    ASSERT_TRUE(task.done());
    EXPECT_EQ(resultOf(task), "broken");
    EXPECT_EQ(LiveCounter::live, 0);
  }
}

TEST(Task, DroppedTaskRunsOnAndFreesItselfWhenItEnds) {
  VirtualLoop loop;
  std::vector<std::string> log;
  sleepThenAnswer(loop, log, 1).detach();
  // The frame outlives the detached handle because the sleep has yet to end.
  EXPECT_EQ(LiveCounter::live, 1);
  loop.advance(100ms);
  EXPECT_EQ(log, (std::vector<std::string>{"started", "resumed"}));
  EXPECT_EQ(LiveCounter::live, 0);
}

TEST(Task, DroppedTaskFailureIsSwallowed) {
  VirtualLoop loop;
  { Task<int> dropped = failAfter(loop, 0ms); }  // fails before its first suspension
  failAfter(loop, 10ms).detach();                // fails later, with nobody waiting
  loop.advance(10ms);
  // Zero shows that both failed frames were freed, though nobody took their exceptions.
  EXPECT_EQ(LiveCounter::live, 0);
}
