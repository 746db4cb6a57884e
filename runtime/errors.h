#pragma once

#include <stdexcept>

namespace tallowin::runtime {

// Thrown into a coroutine that waits on the loop when the loop stops: the wait will never end,
// so the coroutine unwinds instead of being left suspended.
class LoopStopped : public std::runtime_error {
 public:
  LoopStopped() : std::runtime_error("the event loop has stopped") {}
};

// Thrown by a time-limited wait whose limit passed before the answer came.
class TimeLimitExceeded : public std::runtime_error {
 public:
  TimeLimitExceeded() : std::runtime_error("time limit exceeded") {}
};

}  // namespace tallowin::runtime
