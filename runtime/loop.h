#pragma once

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

#include "runtime/inbox.h"
#include "runtime/time.h"

namespace tallowin::runtime {

class Loop;

// A one-shot or periodic timer armed on a loop. The handle owns the timer: cancelling it, or
// destroying or replacing the handle, stops further ticks. A cancelled handle stays valid.
class Timer {
 public:
  Timer() = default;
  Timer(Timer&&) noexcept = default;
  Timer& operator=(Timer&& other) noexcept;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer() { cancel(); }

  void cancel() noexcept;
  // True while the timer can still fire: armed, not cancelled, and (one-shot) not yet fired.
  bool active() const noexcept;

 private:
  friend class Loop;
  struct State {
    std::function<void()> callback;
    Duration period{};  // zero for a one-shot timer
    bool active = true;
  };
  explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

// A coroutine suspended on something the loop will complete (a sleep, a completion). The loop
// keeps every such waiter in a list, so that stopping the loop can resume each one with
// LoopStopped instead of leaving its coroutine suspended forever.
class Waiter {
 public:
  Waiter() = default;
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // The loop is stopping: resume the coroutine so that it throws LoopStopped.
  virtual void abandon() noexcept = 0;

 protected:
  ~Waiter() = default;

 private:
  friend class Loop;
  Waiter* previous_ = nullptr;
  Waiter* next_ = nullptr;
};

// The module's single-threaded event loop: posted callbacks, timers and suspended coroutines,
// all run on one thread. Implementations supply the clock and the way the thread waits.
class Loop {
 public:
  using Callback = std::function<void()>;

  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;
  virtual ~Loop();

  // The loop's monotonic time.
  virtual TimePoint now() const = 0;
  // The same clock as a function that any thread may call, also after the loop is gone: for
  // workers that record when their job began. Empty when the loop's clock is Clock itself, which
  // such a worker may then read with whatever else it times.
  virtual std::function<TimePoint()> sharedClock() const { return nullptr; }

  // Runs the callback on the loop's thread after the current one. Safe from any thread; dropped
  // once the loop has stopped.
  void post(Callback callback);

  // The inbox for threads that may outlive the loop.
  std::shared_ptr<Inbox> inbox() const { return inbox_; }

  // Fires once, `delay` from now.
  Timer startTimer(Duration delay, Callback callback);
  // Fires every `period` (which must be positive); the first tick comes one period from now.
  Timer startPeriodicTimer(Duration period, Callback callback);

  // `co_await loop.sleep(d)` resumes the coroutine `d` from now.
  class SleepAwaiter;
  SleepAwaiter sleep(Duration delay);

  // Runs posted callbacks, and only those: no timer fires. Between them it waits, in real time,
  // for posts from other threads, until `settled` answers true or `realLimit` has passed. For an
  // orderly end, in which work already under way (a worker's answer, a turn handed on) finishes
  // while nothing new is started by a timer. Returns whether `settled` answered true.
  bool runPostedUntil(const std::function<bool()>& settled, std::chrono::milliseconds realLimit);

  // True once the loop has stopped: nothing more will run, new waits fail with LoopStopped.
  bool stopped() const noexcept { return stopped_; }

  // Registration of suspended coroutines; for awaiters built on the loop.
  void addWaiter(Waiter& waiter) noexcept;
  void removeWaiter(Waiter& waiter) noexcept;

 protected:
  Loop();

  // Runs every posted callback and every timer that is due at now(), in order, including what
  // those callbacks post or arm for now. Returns whether anything ran.
  bool runReady();
  // When the earliest armed timer is due.
  std::optional<TimePoint> nextTimerDue();

  // Stops the loop: refuses posts, drops timers, and resumes every suspended waiter with
  // LoopStopped until none is left. Implementations call it first in their destructor, while
  // now() still works.
  void stop();

 private:
  struct Scheduled {
    TimePoint due;
    std::uint64_t sequence;
    std::shared_ptr<Timer::State> timer;
    // Earlier due time first; among equals, the one armed first.
    bool operator>(const Scheduled& other) const {
      return due != other.due ? due > other.due : sequence > other.sequence;
    }
  };

  Timer arm(Duration delay, Duration period, Callback callback);
  void schedule(TimePoint due, std::shared_ptr<Timer::State> timer);
  bool runOneDueTimer();
  void dropCancelledTimers();
  void compactTimers();

  std::shared_ptr<Inbox> inbox_;
  std::priority_queue<Scheduled, std::vector<Scheduled>, std::greater<>> timers_;
  std::uint64_t nextSequence_ = 0;
  std::size_t compactAt_ = 64;  // the heap size at which cancelled entries are swept out
  Waiter* firstWaiter_ = nullptr;
  Waiter* lastWaiter_ = nullptr;
  bool stopped_ = false;
};

class Loop::SleepAwaiter final : public Waiter {
 public:
  SleepAwaiter(Loop& loop, Duration delay) : loop_(loop), delay_(delay) {}

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> coroutine);
  void await_resume() const;

 private:
  void abandon() noexcept override;

  Loop& loop_;
  Duration delay_;
  Timer timer_;
  std::coroutine_handle<> coroutine_;
  bool abandoned_ = false;
};

inline Loop::SleepAwaiter Loop::sleep(Duration delay) {
  return SleepAwaiter(*this, delay);
}

}  // namespace tallowin::runtime
