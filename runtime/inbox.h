#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "runtime/time.h"

namespace tallowin::runtime {

// The loop's queue of posted callbacks, shared with any thread that posts to it. A worker keeps
// it through a shared pointer, so posting stays safe while and after the loop shuts down: once
// closed, the inbox refuses posts instead of reaching a loop that is gone.
class Inbox {
 public:
  using Callback = std::function<void()>;

  // Queues a callback for the loop's thread. Returns false (and drops it) once closed.
  bool post(Callback callback);

  // Called under the inbox's lock after each accepted post, for loops that must be woken by
  // other means than this inbox's own condition (a window message, for example).
  void setWakeHook(std::function<void()> hook);

  // Takes the oldest callback, if any.
  std::optional<Callback> take();

  // Blocks until a callback is queued or the deadline passes (no deadline: until a post).
  void waitForPost(std::optional<TimePoint> deadline);

  // Refuses further posts and drops what is queued; the callbacks are destroyed on the caller's
  // thread, outside the lock.
  void close();
  bool closed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Callback> queue_;
  std::function<void()> wakeHook_;
  bool closed_ = false;
};

}  // namespace tallowin::runtime
