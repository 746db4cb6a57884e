#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "runtime/time.h"

namespace tallowin::runtime {

// Threads for blocking work (file status queries on network shares, the open-file dialog).
// At most `maxThreads` run at once; further jobs queue. A job that hangs holds only its own thread,
// and a thread that has been idle for `idleTimeout` ends, so an idle program keeps no threads.
//
// Threads are detached and never joined: a query stuck on an unreachable share must not hold up
// the program's exit. Each keeps the pool's shared core (and, on Windows, its own module) alive
// until it ends.
class WorkerPool {
 public:
  using Job = std::function<void()>;

  explicit WorkerPool(std::size_t maxThreads = 4,
                      std::chrono::milliseconds idleTimeout = std::chrono::seconds(30));
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Drops the jobs not yet started; running jobs finish and their threads end.
  ~WorkerPool();

  void submit(Job job);

  // Threads alive now, busy or idle.
  std::size_t threadCount() const;

 private:
  struct Core {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> queue;
    std::size_t maxThreads;
    std::chrono::milliseconds idleTimeout;
    std::size_t threads = 0;
    std::size_t idle = 0;
    bool closing = false;
  };
  static void work(const std::shared_ptr<Core>& core);

  std::shared_ptr<Core> core_;
};

// Starts `body` on a new detached thread. On Windows the thread holds a reference to the module
// that contains this code, so the module stays loaded until the thread has left it.
void startDetachedThread(std::function<void()> body);

}  // namespace tallowin::runtime
