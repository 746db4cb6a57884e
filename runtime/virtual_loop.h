#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "runtime/loop.h"

namespace tallowin::runtime {

// A loop whose clock moves only when told to, for tests: seconds of timers pass at once and in a
// fixed order (earlier due time first, then the order in which the timers were armed).
class VirtualLoop final : public Loop {
 public:
  VirtualLoop() = default;
  ~VirtualLoop() override;

  TimePoint now() const override { return now_; }
  std::function<TimePoint()> sharedClock() const override {
    return [time = shared_] { return TimePoint(Duration(time->load())); };
  }

  // Runs everything ready at the current time, without moving the clock.
  void runUntilIdle();

  // Moves the clock forward by `span`, firing each timer at its own due time, and runs what is
  // ready at the end.
  void advance(Duration span);

  // Runs ready work and, while `done` is false, blocks (in real time) for posts from other
  // threads, without moving the clock. Gives up after `realLimit` and returns whether `done`
  // became true: a guard against a test that would otherwise hang.
  template <typename Predicate>
  bool runUntil(Predicate done, std::chrono::milliseconds realLimit = std::chrono::seconds(20)) {
    const auto giveUp = Clock::now() + realLimit;
    for (;;) {
      runUntilIdle();
      if (done()) {
        return true;
      }
      if (Clock::now() >= giveUp) {
        return false;
      }
      inbox()->waitForPost(std::min(giveUp, Clock::now() + std::chrono::milliseconds(50)));
    }
  }

  // Stops the loop now, as its destruction would.
  void shutDown() { stop(); }

  // When the earliest armed timer is due: none when nothing would wake the loop.
  using Loop::nextTimerDue;

 private:
  void setNow(TimePoint time) {
    now_ = time;
    shared_->store(time.time_since_epoch().count());
  }

  TimePoint now_{};
  std::shared_ptr<std::atomic<Duration::rep>> shared_ =
      std::make_shared<std::atomic<Duration::rep>>(0);
};

}  // namespace tallowin::runtime
