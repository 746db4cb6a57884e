#pragma once

#include <atomic>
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

  // A pool that runs each job at once on the submitting thread: for tests on the virtual loop,
  // where blocking work is a fake that must not leave the loop's thread.
  struct RunInline {};
  explicit WorkerPool(RunInline);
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
    std::atomic<std::size_t> queued{0};  // queue.size(), readable without the lock
    std::size_t maxThreads;
    std::chrono::milliseconds idleTimeout;
    std::size_t threads = 0;
    std::size_t idle = 0;      // threads without a job, polling or asleep
    std::size_t spinning = 0;  // of those, the one polling (never more than one)
    bool closing = false;
    bool runInline = false;
  };
  static void work(const std::shared_ptr<Core>& core);

  std::shared_ptr<Core> core_;
};

// Starts `body` on a new detached thread. On Windows the thread holds a reference to the module
// that contains this code, so the module stays loaded until the thread has left it.
void startDetachedThread(std::function<void()> body);

}  // namespace tallowin::runtime
