#include "runtime/worker_pool.h"

#include <stdexcept>

namespace tallowin::runtime {

WorkerPool::WorkerPool(std::size_t maxThreads, std::chrono::milliseconds idleTimeout)
    : core_(std::make_shared<Core>()) {
  if (maxThreads == 0) {
    throw std::invalid_argument("a worker pool needs at least one thread");
  }
  core_->maxThreads = maxThreads;
  core_->idleTimeout = idleTimeout;
}

WorkerPool::~WorkerPool() {
  std::deque<Job> dropped;
  std::lock_guard lock(core_->mutex);
  core_->closing = true;
  dropped.swap(core_->queue);
  core_->changed.notify_all();
}

void WorkerPool::submit(Job job) {
  bool startThread = false;
  {
    std::lock_guard lock(core_->mutex);
    core_->queue.push_back(std::move(job));
    if (core_->idle > 0) {
      core_->changed.notify_one();
    } else if (core_->threads < core_->maxThreads) {
      ++core_->threads;
      startThread = true;
    }
  }
  if (startThread) {
    try {
      startDetachedThread([core = core_] { work(core); });
    } catch (...) {
      std::lock_guard lock(core_->mutex);
      --core_->threads;
      throw;
    }
  }
}

std::size_t WorkerPool::threadCount() const {
  std::lock_guard lock(core_->mutex);
  return core_->threads;
}

void WorkerPool::work(const std::shared_ptr<Core>& core) {
  std::unique_lock lock(core->mutex);
  for (;;) {
    if (core->closing) {
      break;
    }
    if (core->queue.empty()) {
      ++core->idle;
      const bool woken = core->changed.wait_for(
          lock, core->idleTimeout, [&] { return core->closing || !core->queue.empty(); });
      --core->idle;
      if (!woken) {
        break;
      }
      continue;
    }
    Job job = std::move(core->queue.front());
    core->queue.pop_front();
    lock.unlock();
    try {
      job();
    } catch (...) {
      // A job reports its own failures; one that escapes must not end the thread's bookkeeping.
    }
    job = nullptr;
    lock.lock();
  }
  --core->threads;
}

}  // namespace tallowin::runtime
