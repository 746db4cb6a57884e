#pragma once

#include <chrono>

#include "runtime/loop.h"

namespace tallowin::runtime {

// The current calendar time, apart from the loop's monotonic clock so tests can fix it.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
};

class SystemWallClock final : public WallClock {
 public:
  std::chrono::system_clock::time_point now() const override {
    return std::chrono::system_clock::now();
  }
};

// Calendar time that starts at `start` and moves with a loop's clock (a virtual loop in tests).
class LoopWallClock final : public WallClock {
 public:
  LoopWallClock(const Loop& loop, std::chrono::system_clock::time_point start)
      : loop_(loop), start_(start), origin_(loop.now()) {}

  std::chrono::system_clock::time_point now() const override {
    return start_ +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(loop_.now() - origin_);
  }

 private:
  const Loop& loop_;
  std::chrono::system_clock::time_point start_;
  TimePoint origin_;
};

}  // namespace tallowin::runtime
