#include "runtime/worker_pool.h"

#include <algorithm>
#include <stdexcept>

namespace tallowin::runtime {

namespace {
constexpr Duration kShortestWatch = std::chrono::milliseconds(1);
// The busy thread's entry in its pool's list of running jobs.
thread_local std::atomic<Duration::rep>* currentJobSince = nullptr;
// Whether the busy thread's job marks its steps (then the time before the first mark is none).
thread_local bool currentJobMarksSteps = false;
thread_local bool currentJobDidNothing = false;
// The pool of the busy thread's job.
thread_local const void* currentCore = nullptr;
// A step's weight in the running average: one slow step (a thread preempted on a busy machine)
// moves it little.
constexpr Duration::rep kAverageWeight = 16;
// Quick steps timed on a thread and not yet in the average.
constexpr Duration::rep kStepsPerUpdate = 8;
thread_local Duration::rep pendingStepTime = 0;
thread_local Duration::rep pendingSteps = 0;
}  // namespace

WorkerPool::WorkerPool(std::size_t maxThreads, std::chrono::milliseconds idleTimeout,
                       ThreadStarter startThread)
    : WorkerPool(Limits{maxThreads, maxThreads, Duration::max()}, idleTimeout,
                 std::move(startThread)) {}

WorkerPool::WorkerPool(Limits limits, std::chrono::milliseconds idleTimeout,
                       ThreadStarter startThread)
    : core_(std::make_shared<Core>()) {
  if (limits.working == 0 || limits.total < limits.working) {
    throw std::invalid_argument("a worker pool needs at least one working thread");
  }
  core_->maxThreads = limits.total;
  core_->working = limits.working;
  core_->blockedAfter = limits.blockedAfter;
  core_->latencyFrom = limits.latencyFrom;
  core_->ownerWatches = limits.watchedByOwner;
  core_->idleTimeout = idleTimeout;
  core_->startThread = startThread ? std::move(startThread) : ThreadStarter(startDetachedThread);
}

WorkerPool::WorkerPool(RunInline) : core_(std::make_shared<Core>()) {
  core_->maxThreads = 1;
  core_->working = 1;
  core_->runInline = true;
  core_->idleTimeout = std::chrono::milliseconds(0);
}

WorkerPool::~WorkerPool() {
  // Declared before the lock so that the unstarted jobs are destroyed after the mutex is released,
  // as their captures may run code of their own. Threads still busy are not waited for; they see
  // `closing` once their job ends.
  std::deque<Queued> dropped;
  std::lock_guard lock(core_->mutex);
  core_->closing = true;
  dropped.swap(core_->queue);
  core_->changed.notify_all();
  core_->watcherWake.notify_all();
}

// Call with the mutex held. The threads granted are counted in core.threads at once, so another
// submit cannot grant them again; the caller must then pass the count to startThreads().
std::size_t WorkerPool::threadsToAdd(Core& core) {
  const std::size_t waiting = core.queue.size();
  // Each idle thread is expected to take one waiting job, so only the jobs beyond them matter.
  if (waiting <= core.idle || core.threads >= core.maxThreads) {
    return 0;
  }
  const TimePoint now = Clock::now();
  std::size_t allowed = 0;
  const Duration averageStep(core.averageStep.load(std::memory_order_relaxed));
  if (averageStep >= core.latencyFrom && now - core.queue.front().since > averageStep) {
    allowed = waiting - core.idle;  // waits, not work: as many threads as there are jobs
  } else {
    std::size_t stuck = 0;
    if (core.blockedAfter != Duration::max() && core.threads >= core.working) {
      const TimePoint longAgo = now - core.blockedAfter;
      // Each entry points to a variable on a worker's stack. It stays valid here because the
      // worker removes it under this same mutex.
      for (const std::atomic<Duration::rep>* since : core.running) {
        stuck +=
            since->load(std::memory_order_relaxed) <= longAgo.time_since_epoch().count() ? 1 : 0;
      }
    }
    // Stuck threads do not use up the working allowance. With working 2, total 4, two stuck
    // threads and three waiting jobs, unstuck is 0 and allowed is 2, so min(3, 2, 2) starts two
    // more.
    const std::size_t unstuck = core.threads - std::min(stuck, core.threads);
    allowed = core.working > unstuck ? core.working - unstuck : 0;
  }
  const std::size_t count =
      std::min({waiting - core.idle, core.maxThreads - core.threads, allowed});
  core.threads += count;
  return count;
}

void WorkerPool::startThreads(const std::shared_ptr<Core>& core, std::size_t count) {
  for (std::size_t started = 0; started < count; ++started) {
    try {
      core->startThread([core] { work(core); });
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
  submit(std::move(job), Clock::now());
}

// The given time is what threadsToAdd() measures the wait from, so a caller can count time the job
// spent waiting elsewhere.
void WorkerPool::submit(Job job, TimePoint queuedSince) {
  std::vector<Job> jobs;
  jobs.push_back(std::move(job));
  submitTo(core_, std::move(jobs), queuedSince);
}

void WorkerPool::submitAll(std::vector<Job> jobs) {
  submitTo(core_, std::move(jobs), Clock::now());
}

void WorkerPool::Submitter::submit(Job job) const {
  submit(std::move(job), Clock::now());
}

// Works on the Core rather than the pool: once the pool has closed it, queued jobs are refused
// quietly.
void WorkerPool::Submitter::submit(Job job, TimePoint queuedSince) const {
  std::vector<Job> jobs;
  jobs.push_back(std::move(job));
  submitTo(core_, std::move(jobs), queuedSince);
}

void WorkerPool::recordStep(Core& core, Duration step) {
  // Quick steps are gathered on the thread and folded in a few at a time, so threads working
  // through many of them do not all write the one shared average at every step; a long one counts
  // at once, as the pool must see a slow share without delay.
  pendingStepTime += step.count();
  ++pendingSteps;
  if (pendingSteps < kStepsPerUpdate && step < core.latencyFrom) {
    return;
  }
  const Duration::rep mean = pendingStepTime / pendingSteps;
  const Duration::rep average = core.averageStep.load(std::memory_order_relaxed);
  core.averageStep.store(
      average + (mean - average) * std::min(pendingSteps, kAverageWeight) / kAverageWeight,
      std::memory_order_relaxed);
  pendingStepTime = 0;
  pendingSteps = 0;
}

TimePoint WorkerPool::stillWorking() {
  const TimePoint at = Clock::now();
  if (currentJobSince != nullptr) {
    const Duration::rep now = at.time_since_epoch().count();
    const auto& core = *static_cast<const std::shared_ptr<Core>*>(currentCore);
    bool waited = false;
    if (currentJobMarksSteps) {
      const Duration step(now - currentJobSince->load(std::memory_order_relaxed));
      recordStep(*core, step);
      waited = step >= core->latencyFrom;
    }
    currentJobMarksSteps = true;
    currentJobSince->store(now, std::memory_order_relaxed);
    if (waited) {
      // The jobs queued behind a step that waited on something far away get threads now, from
      // the thread that saw it, rather than at the next look for stuck jobs.
      addThreadsForQueuedJobs(core);
    }
  }
  return at;
}

bool WorkerPool::addThreadsForQueuedJobs(const std::shared_ptr<Core>& core) {
  std::size_t count = 0;
  {
    std::lock_guard lock(core->mutex);
    if (core->closing || core->runInline || !jobsWaitBehindBusyThreads(*core)) {
      return false;
    }
    count = threadsToAdd(*core);
  }
  try {
    startThreads(core, count);
  } catch (...) {
    // No thread could start; the next submit or look tries again.
  }
  return true;
}

void WorkerPool::nothingDone() {
  // Has no effect once the job has marked a step, because then it did do something.
  currentJobDidNothing = !currentJobMarksSteps;
}

void WorkerPool::submitTo(const std::shared_ptr<Core>& core, std::vector<Job> jobs,
                          TimePoint queuedSince) {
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
      core->queue.push_back(Queued{std::move(job), queuedSince});
    }
    for (std::size_t woken = 0; woken < std::min(core->idle, jobs.size()); ++woken) {
      core->changed.notify_one();
    }
    start = threadsToAdd(*core);
    // Jobs left waiting behind busy threads: someone must notice when those get stuck. The
    // watcher stays between bursts, as the working threads do, so work that comes back at
    // intervals wakes it rather than starting it anew.
    if (core->blockedAfter != Duration::max() && !core->ownerWatches &&
        core->queue.size() > core->idle + start && core->threads < core->maxThreads) {
      if (!core->watching) {
        core->watching = true;
        startWatcher = true;
      } else if (core->watcherIdle) {
        core->watcherWake.notify_one();
      }
    }
  }
  startThreads(core, start);
  if (startWatcher) {
    try {
      core->startThread([core] { watch(core); });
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

bool WorkerPool::jobsWaitBehindBusyThreads(const Core& core) {
  return core.queue.size() > core.idle && core.threads < core.maxThreads;
}

Duration WorkerPool::watchInterval(const Core& core) {
  // Steps that wait on something far away are looked at as often as one takes. Before any step
  // is timed there is only being stuck to look for: a thread whose step turns out to wait adds
  // threads itself (see stillWorking).
  Duration interval = core.blockedAfter / 2;
  const Duration average(core.averageStep.load(std::memory_order_relaxed));
  if (average >= core.latencyFrom) {
    interval = std::min(interval, average);
  }
  return std::max(interval, Duration(kShortestWatch));
}

Duration WorkerPool::watchInterval() const {
  return watchInterval(*core_);
}

std::optional<Duration> WorkerPool::watchOnce() {
  if (!addThreadsForQueuedJobs(core_)) {
    return std::nullopt;
  }
  return watchInterval(*core_);
}

void WorkerPool::watch(const std::shared_ptr<Core>& core) {
  std::unique_lock lock(core->mutex);
  for (;;) {
    if (!jobsWaitBehindBusyThreads(*core)) {
      core->watcherIdle = true;
      const bool needed = core->watcherWake.wait_for(lock, core->idleTimeout, [&] {
        return core->closing || jobsWaitBehindBusyThreads(*core);
      });
      core->watcherIdle = false;
      if (!needed) {
        break;
      }
    }
    if (core->closing) {
      break;
    }
    core->watcherWake.wait_for(lock, watchInterval(*core));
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
      const TimePoint idleUntil = Clock::now() + core->idleTimeout;
      ++core->idle;
      bool woken = false;
      while (!(woken = core->closing || !core->queue.empty()) && Clock::now() < idleUntil) {
        core->changed.wait_until(lock, idleUntil);
      }
      --core->idle;
      if (!woken) {
        break;
      }
      continue;
    }
    Job job = std::move(core->queue.front().job);
    core->queue.pop_front();
    std::atomic<Duration::rep> since{Clock::now().time_since_epoch().count()};
    core->running.push_back(&since);
    currentJobSince = &since;
    currentJobMarksSteps = false;
    currentJobDidNothing = false;
    currentCore = &core;
    lock.unlock();
    try {
      job();
    } catch (...) {
      // A job reports its own failures; one that escapes must not end the thread's bookkeeping.
    }
    job = nullptr;
    if (!currentJobDidNothing) {
      recordStep(*core, Duration(Clock::now().time_since_epoch().count() - since.load()));
    }
    lock.lock();
    currentJobSince = nullptr;
    currentCore = nullptr;
    core->running.erase(std::find(core->running.begin(), core->running.end(), &since));
  }
  --core->threads;
}

}  // namespace tallowin::runtime
