#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/time.h"

namespace tallowin::runtime {

// Threads for blocking work (file status queries on network shares, saves, the open-file dialog).
// Further jobs queue. A job that hangs holds only its own thread, and a thread that has been idle
// for `idleTimeout` ends, so an idle program keeps no threads (unless told to keep its working
// ones longer, see Limits).
//
// With Limits, the pool tells working threads from blocked ones: a job that has run for
// `blockedAfter` is taken to be stuck (a share that does not answer), and its thread no longer
// counts toward `working`, so a further thread may start for the queued jobs, up to `total`
// threads in all. Quick jobs thus share a few threads, while stuck ones cannot starve them.
//
// Concurrency also follows latency: when the jobs' steps (see stillWorking) take at least
// `latencyFrom` on average, they wait on something far away rather than work, and more threads
// serve them better than a few; while a queued job has waited longer than a step takes, threads
// are added for the queued jobs, up to `total`, by the thread whose step was seen to wait. Steps
// that take less are work for the cores, which more threads would not speed up. Every thread, the
// one that watches for stuck jobs included, ends after `idleTimeout` unused, so work that comes
// back within that finds them.
//
// Threads are detached and never joined: a query stuck on an unreachable share must not hold up
// the program's exit. Each keeps the pool's shared core (and, on Windows, its own module) alive
// until it ends.
class WorkerPool {
  struct Core;

 public:
  using Job = std::function<void()>;
  // Where the pool's threads come from: it hands over what a thread runs, which returns once the
  // thread has been idle for the pool's `idleTimeout`. By default each is a thread of its own
  // (startDetachedThread); a ThreadReserve's starter lends threads that go on waiting there, for
  // this pool's work or another's.
  using ThreadStarter = std::function<void(std::function<void()>)>;

  // At most `maxThreads` at once, blocked or not.
  explicit WorkerPool(std::size_t maxThreads = 4,
                      std::chrono::milliseconds idleTimeout = std::chrono::seconds(30),
                      ThreadStarter startThread = {});

  struct Limits {
    std::size_t working;    // threads running jobs that are not (yet) stuck
    std::size_t total;      // threads in all, stuck ones included
    Duration blockedAfter;  // a job running this long counts as stuck
    // Steps this long on average are waits: threads are added while jobs queue behind them.
    Duration latencyFrom = Duration::max();
    // No thread of the pool's own watches for stuck jobs: its owner calls watchOnce() while jobs
    // may queue, from the timers of a loop that runs anyway (a thread started and ended for each
    // burst of work costs more than a few timer calls, most of all under Wine).
    bool watchedByOwner = false;
  };
  WorkerPool(Limits limits, std::chrono::milliseconds idleTimeout, ThreadStarter startThread = {});

  // A pool that runs each job at once on the submitting thread: for tests on the virtual loop,
  // where blocking work is a fake that must not leave the loop's thread.
  struct RunInline {};
  explicit WorkerPool(RunInline);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Drops the jobs not yet started; running jobs finish and their threads end.
  ~WorkerPool();

  void submit(Job job);
  // Submits a job standing for work that has already waited since `queuedSince`.
  void submit(Job job, TimePoint queuedSince);
  // Queues several jobs under one lock, waking only as many threads as can take them.
  void submitAll(std::vector<Job> jobs);

  // Submits to this pool from a job on one of its threads. Outlives the pool: once the pool is
  // gone, what it is given is dropped.
  class Submitter {
   public:
    void submit(Job job) const;
    void submit(Job job, TimePoint queuedSince) const;

   private:
    friend class WorkerPool;
    explicit Submitter(std::shared_ptr<Core> core) : core_(std::move(core)) {}
    std::shared_ptr<Core> core_;
  };
  Submitter submitter() const { return Submitter(core_); }

  // Called by a job that works through many short steps, before each: the job is making progress,
  // so its thread counts as stuck only once one step has run for `blockedAfter`. Returns the time
  // the step begins, on Clock.
  static TimePoint stillWorking();
  // Called by a job that found nothing to do: its moment on the thread is no step to time.
  static void nothingDone();

  // For a pool watched by its owner: looks once for jobs held up behind busy threads, as the
  // pool's own watcher would, and starts threads for them where those are stuck or the jobs wait
  // on something far away. Returns when to look again, or none when no job waits behind a busy
  // thread.
  std::optional<Duration> watchOnce();
  // How long to wait before looking for stuck jobs, at the pace the jobs' steps go.
  Duration watchInterval() const;
  bool watchedByOwner() const { return core_->ownerWatches; }

  // Threads alive now, busy or idle.
  std::size_t threadCount() const;
  // True when a queued job cannot get a thread until a running one ends: every thread is busy and
  // no more may start.
  bool saturated() const;

 private:
  struct Queued {
    Job job;
    TimePoint since;
  };
  struct Core {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Queued> queue;
    std::size_t maxThreads;  // total
    std::size_t working;
    Duration blockedAfter = Duration::max();
    Duration latencyFrom = Duration::max();
    std::chrono::milliseconds idleTimeout;
    // How long a step takes, a running average written by the threads without the lock.
    std::atomic<Duration::rep> averageStep{0};
    // When each busy thread's job began, or its current step (see stillWorking); written by the
    // busy thread itself, read under the lock by the others.
    std::deque<std::atomic<Duration::rep>*> running;
    bool ownerWatches = false;  // see Limits::watchedByOwner
    bool watching = false;      // a watcher thread is there to look for stuck jobs
    bool watcherIdle = false;   // it waits for jobs to queue behind busy threads
    std::condition_variable watcherWake;
    std::size_t threads = 0;
    std::size_t idle = 0;  // threads waiting for a job
    bool closing = false;
    bool runInline = false;
    ThreadStarter startThread;
  };
  static void submitTo(const std::shared_ptr<Core>& core, std::vector<Job> jobs,
                       TimePoint queuedSince);
  static void recordStep(Core& core, Duration step);
  // Starts threads for jobs held up behind busy threads, where those are stuck or the jobs wait
  // on something far away; false when no job waits behind a busy thread.
  static bool addThreadsForQueuedJobs(const std::shared_ptr<Core>& core);
  static void work(const std::shared_ptr<Core>& core);
  static void watch(const std::shared_ptr<Core>& core);
  static Duration watchInterval(const Core& core);
  // Queued jobs outnumber the idle threads, and more threads may start. Under the lock.
  static bool jobsWaitBehindBusyThreads(const Core& core);
  // How many threads to add now for the queued jobs; counts them as started. Under the lock.
  static std::size_t threadsToAdd(Core& core);
  static void startThreads(const std::shared_ptr<Core>& core, std::size_t count);

  std::shared_ptr<Core> core_;
};

// Starts `body` on a new detached thread. On Windows the thread holds a reference to the module
// that contains this code, so the module stays loaded until the thread has left it.
void startDetachedThread(std::function<void()> body);

}  // namespace tallowin::runtime
