#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace tallowin::runtime {

// Threads that wait for the next piece of work when theirs is done, shared by the pools of a
// program: work that comes in bursts (a pass's queries, the save after it, the confirmations that
// follow) runs on a thread already there instead of one made and ended for each pool. Up to
// `kept` threads with nothing to do wait for as long as the reserve lasts: the threads that serve
// every pass, however long the interval between passes. Any other thread with nothing to do
// waits `spareLife` for more, then ends. A thread gives back its unused stack before it waits.
//
// Threads are detached (startDetachedThread): a body that never returns (a query stuck on an
// unreachable share) holds its own thread only, and none waits for it at the end. Each keeps the
// reserve's shared core alive until it ends; the reserve's end lets the waiting ones go.
class ThreadReserve {
  struct Core;

 public:
  using Body = std::function<void()>;

  explicit ThreadReserve(std::chrono::milliseconds spareLife, std::size_t kept = 0);
  ThreadReserve(const ThreadReserve&) = delete;
  ThreadReserve& operator=(const ThreadReserve&) = delete;
  ~ThreadReserve();

  // Hands bodies to the reserve's threads. Outlives the reserve: once it is gone, each body
  // starts a thread of its own that ends with it.
  class Starter {
   public:
    // Runs `body` on a waiting thread, or on a new one. Throws when no thread can start.
    void operator()(Body body) const;

   private:
    friend class ThreadReserve;
    explicit Starter(std::shared_ptr<Core> core) : core_(std::move(core)) {}
    std::shared_ptr<Core> core_;
  };
  Starter starter() const { return Starter(core_); }

  // Threads alive now, busy or waiting.
  std::size_t threadCount() const;
  // Threads waiting for a body.
  std::size_t waitingCount() const;

 private:
  struct Core {
    std::mutex mutex;
    std::condition_variable handedOver;
    std::deque<Body> handed;  // bodies given to waiting threads, not yet taken
    std::chrono::milliseconds spareLife{0};
    std::size_t kept = 0;
    std::size_t threads = 0;
    std::size_t waiting = 0;
    std::size_t keptWaiting = 0;  // of `waiting`, those that wait without a limit
    bool closing = false;
  };
  static void serve(const std::shared_ptr<Core>& core, Body first);

  std::shared_ptr<Core> core_;
};

}  // namespace tallowin::runtime
