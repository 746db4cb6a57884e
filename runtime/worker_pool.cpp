#include "runtime/worker_pool.h"

#include <stdexcept>

#include "runtime/spin_wait.h"

namespace tallowin::runtime {

WorkerPool::WorkerPool(std::size_t maxThreads, std::chrono::milliseconds idleTimeout)
    : core_(std::make_shared<Core>()) {
  if (maxThreads == 0) {
    throw std::invalid_argument("a worker pool needs at least one thread");
  }
  core_->maxThreads = maxThreads;
  core_->idleTimeout = idleTimeout;
}

WorkerPool::WorkerPool(RunInline) : core_(std::make_shared<Core>()) {
  core_->maxThreads = 1;
  core_->runInline = true;
}

WorkerPool::~WorkerPool() {
  std::deque<Job> dropped;
  std::lock_guard lock(core_->mutex);
  core_->closing = true;
  dropped.swap(core_->queue);
  core_->changed.notify_all();
}

void WorkerPool::submit(Job job) {
  if (core_->runInline) {
    job();
    return;
  }
  bool startThread = false;
  {
    std::lock_guard lock(core_->mutex);
    core_->queue.push_back(std::move(job));
    core_->queued.store(core_->queue.size(), std::memory_order_release);
    // A polling thread takes the job by itself; wake a sleeper only for what it cannot take.
    if (core_->idle > core_->spinning && core_->queue.size() > core_->spinning) {
      core_->changed.notify_one();
    }
    // A new thread when the idle ones cannot take every queued job.
    if (core_->queue.size() > core_->idle && core_->threads < core_->maxThreads) {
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
      if (core->spinning == 0) {
        // One idle thread polls briefly first: in a check pass the next query follows within
        // microseconds. More would only take the processor from the threads that work.
        core->spinning = 1;
        lock.unlock();
        spinUntil([&] { return core->queued.load(std::memory_order_acquire) > 0; });
        lock.lock();
        core->spinning = 0;
        if (!core->queue.empty() || core->closing) {
          --core->idle;
          continue;
        }
      }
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
    core->queued.store(core->queue.size(), std::memory_order_release);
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
