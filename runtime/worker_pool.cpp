#include "runtime/worker_pool.h"

#include <algorithm>
#include <stdexcept>

namespace tallowin::runtime {

namespace {
constexpr Duration kShortestWatch = std::chrono::milliseconds(1);
// The busy thread's entry in its pool's list of running jobs.
thread_local std::atomic<Duration::rep>* currentJobSince = nullptr;
}  // namespace

WorkerPool::WorkerPool(std::size_t maxThreads, std::chrono::milliseconds idleTimeout)
    : WorkerPool(Limits{maxThreads, maxThreads, Duration::max()}, idleTimeout) {}

WorkerPool::WorkerPool(Limits limits, std::chrono::milliseconds idleTimeout)
    : core_(std::make_shared<Core>()) {
  if (limits.working == 0 || limits.total < limits.working) {
    throw std::invalid_argument("a worker pool needs at least one working thread");
  }
  core_->maxThreads = limits.total;
  core_->working = limits.working;
  core_->blockedAfter = limits.blockedAfter;
  core_->idleTimeout = idleTimeout;
}

WorkerPool::WorkerPool(RunInline) : core_(std::make_shared<Core>()) {
  core_->maxThreads = 1;
  core_->working = 1;
  core_->runInline = true;
}

WorkerPool::~WorkerPool() {
  std::deque<Job> dropped;
  std::lock_guard lock(core_->mutex);
  core_->closing = true;
  dropped.swap(core_->queue);
  core_->changed.notify_all();
  core_->watcherWake.notify_all();
}

std::size_t WorkerPool::threadsToAdd(Core& core) {
  const std::size_t waiting = core.queue.size();
  if (waiting <= core.idle || core.threads >= core.maxThreads) {
    return 0;
  }
  std::size_t stuck = 0;
  if (core.blockedAfter != Duration::max() && core.threads >= core.working) {
    const TimePoint longAgo = Clock::now() - core.blockedAfter;
    for (const std::atomic<Duration::rep>* since : core.running) {
      stuck += since->load(std::memory_order_relaxed) <= longAgo.time_since_epoch().count() ? 1 : 0;
    }
  }
  const std::size_t unstuck = core.threads - std::min(stuck, core.threads);
  const std::size_t allowed = core.working > unstuck ? core.working - unstuck : 0;
  const std::size_t count =
      std::min({waiting - core.idle, core.maxThreads - core.threads, allowed});
  core.threads += count;
  return count;
}

void WorkerPool::startThreads(const std::shared_ptr<Core>& core, std::size_t count) {
  for (std::size_t started = 0; started < count; ++started) {
    try {
      startDetachedThread([core] { work(core); });
    } catch (...) {
      std::lock_guard lock(core->mutex);
      core->threads -= count - started;
      // With no thread at all nothing would ever run the queued jobs: the submitter must know.
      if (core->threads == 0) {
        throw;
      }
      return;
    }
  }
}

void WorkerPool::submit(Job job) {
  std::vector<Job> jobs;
  jobs.push_back(std::move(job));
  submitAll(std::move(jobs));
}

void WorkerPool::submitAll(std::vector<Job> jobs) {
  submitTo(core_, std::move(jobs));
}

void WorkerPool::Submitter::submit(Job job) const {
  std::vector<Job> jobs;
  jobs.push_back(std::move(job));
  submitTo(core_, std::move(jobs));
}

void WorkerPool::stillWorking() {
  if (currentJobSince != nullptr) {
    currentJobSince->store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  }
}

void WorkerPool::submitTo(const std::shared_ptr<Core>& core, std::vector<Job> jobs) {
  if (core->runInline) {
    for (Job& job : jobs) {
      job();
    }
    return;
  }
  std::size_t start = 0;
  bool startWatcher = false;
  {
    std::lock_guard lock(core->mutex);
    if (core->closing) {
      return;  // the pool is gone; the jobs are dropped outside the lock
    }
    for (Job& job : jobs) {
      core->queue.push_back(std::move(job));
    }
    for (std::size_t woken = 0; woken < std::min(core->idle, jobs.size()); ++woken) {
      core->changed.notify_one();
    }
    start = threadsToAdd(*core);
    // Jobs left waiting behind busy threads: someone must notice when those get stuck.
    if (core->blockedAfter != Duration::max() && !core->watching &&
        core->queue.size() > core->idle + start && core->threads < core->maxThreads) {
      core->watching = true;
      startWatcher = true;
    }
  }
  startThreads(core, start);
  if (startWatcher) {
    try {
      startDetachedThread([core] { watch(core); });
    } catch (...) {
      std::lock_guard lock(core->mutex);
      core->watching = false;  // the next submit tries again
    }
  }
}

std::size_t WorkerPool::threadCount() const {
  std::lock_guard lock(core_->mutex);
  return core_->threads;
}

bool WorkerPool::saturated() const {
  std::lock_guard lock(core_->mutex);
  return !core_->runInline && core_->threads >= core_->maxThreads && core_->idle == 0;
}

void WorkerPool::watch(const std::shared_ptr<Core>& core) {
  std::unique_lock lock(core->mutex);
  const Duration interval = std::max(core->blockedAfter / 2, kShortestWatch);
  while (!core->closing && core->queue.size() > core->idle && core->threads < core->maxThreads) {
    core->watcherWake.wait_for(lock, interval);
    if (core->closing) {
      break;
    }
    if (const std::size_t count = threadsToAdd(*core)) {
      lock.unlock();
      try {
        startThreads(core, count);
      } catch (...) {
        // No thread could start; the next submit tries again.
      }
      lock.lock();
    }
  }
  core->watching = false;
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
    std::atomic<Duration::rep> since{Clock::now().time_since_epoch().count()};
    core->running.push_back(&since);
    currentJobSince = &since;
    lock.unlock();
    try {
      job();
    } catch (...) {
      // A job reports its own failures; one that escapes must not end the thread's bookkeeping.
    }
    job = nullptr;
    lock.lock();
    currentJobSince = nullptr;
    core->running.erase(std::find(core->running.begin(), core->running.end(), &since));
  }
  --core->threads;
}

}  // namespace tallowin::runtime
