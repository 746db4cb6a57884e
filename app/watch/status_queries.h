#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/watch/answer_round.h"
#include "app/watch/file_system.h"
#include "runtime/loop.h"
#include "runtime/task.h"
#include "runtime/worker_pool.h"

namespace tallowin::app {

// Threads for status queries: one works at a time, as local files are work for the cores, which
// more threads mostly fight over (on Linux a second costs about half as much CPU again for little
// time; under Wine the calls on two threads wait on each other); a query still running after
// 50 ms counts as stuck (a share that does not answer holds its thread until the system gives up),
// and another thread may start in its place, up to 64 threads in all. A path whose query still
// hangs is joined rather than asked again, so a day of a dead share keeps one thread per dead file,
// and never more than 64. Queries that take half a millisecond or more (a distant or busy server;
// a local file answers in microseconds) are served by as many threads as are waiting for them, up
// to the same 64. An idle thread ends as the program allows (in a pool of its own, or in the
// reserve the program's pools share, which keeps the one thread a pass needs and ends the others),
// the working one too. The loop, not a thread of the pool's own, looks for stuck threads while
// queries wait for one.
inline constexpr runtime::WorkerPool::Limits kStatusQueryThreads{
    1, 64, std::chrono::milliseconds(50), std::chrono::microseconds(500), true};

// File status queries on worker threads. A query on an unreachable share can hang for a long
// time; while one for a path that was given up at its limit is still running, a new query for
// the same path waits for that answer instead of taking another thread, so a dead share holds one
// thread per file, not one per pass. A query whose every asker has given up before it got a
// thread is never run.
//
// A time limit counts from when the query starts running on a thread (for an asker who joins a
// query already running, from when it asked), so queries queued behind others are not timed out
// by their wait. A query that cannot get a thread at all, because every thread the pool may have
// is held by a query that hangs, gives up when its limit has passed since it asked.
//
// Queries asked in one turn of the loop go to the threads together, each thread taking a stretch
// of neighbours from that batch and helping with another's once none is left untaken, so a query
// that hangs holds back none but itself; answers come back to the loop in batches too: those that
// finish while one delivery is on its way go with it. Many quick queries thus cost a few wake-ups
// of the threads and of the loop, not one each, and no answer waits for another query to end. One
// timer watches the limits of all queries.
class StatusQueries {
 public:
  StatusQueries(runtime::Loop& loop, runtime::WorkerPool& workers, FileSystem& fileSystem);
  ~StatusQueries();
  StatusQueries(const StatusQueries&) = delete;
  StatusQueries& operator=(const StatusQueries&) = delete;

  // The path's status; with a limit, gives up after it with TimeLimitExceeded (the late answer is
  // ignored).
  runtime::Task<FileStatus> query(std::string path, std::optional<runtime::Duration> limit);
  // A pass's first queries, all at once and each with the limit, without a coroutine, a
  // completion or a record of its own per path: each answer (or TimeLimitExceeded, or the failure)
  // fills its slot of `round`. The answers are kept side by side and come back to the loop a
  // delivery at a time, and one timer watches all their limits.
  void askRound(const std::shared_ptr<AnswerRound>& round, std::vector<RoundQuery> queries,
                runtime::Duration limit);

  // Queries given up at their limit whose calls have not yet returned.
  std::size_t inFlight() const;

 private:
  struct Shared;
  struct Asker;
  class Askers;
  struct InFlight;
  struct Batch;
  struct JobBatch;
  struct Round;
  struct Limited;
  struct OpenRound;
  static void submit(const std::shared_ptr<Shared>& shared, const std::shared_ptr<InFlight>& job);
  static void runBatch(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Batch>& batch);
  static void run(const std::shared_ptr<Shared>& shared, const std::shared_ptr<InFlight>& job,
                  runtime::TimePoint begun);
  static void runInRound(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Batch>& batch,
                         std::size_t index, runtime::TimePoint begun);
  static void deliver(const std::shared_ptr<Shared>& shared);
  static void deliverRound(const std::shared_ptr<Shared>& shared,
                           const std::shared_ptr<Round>& round);
  // Hands the finished queries' answers to their askers, in the order they finished.
  static void handOver(const std::shared_ptr<Shared>& shared);
  static void handOverRound(const std::shared_ptr<Shared>& shared, Round& round);
  // Hands over what every round with slots still to fill has finished.
  static void deliverOpenRounds(const std::shared_ptr<Shared>& shared);
  // Counts one more of the round's slots filled; forgets the round once all are.
  static void countFilled(const std::shared_ptr<Shared>& shared, Round& round);
  // Hands one finished query's answer to everyone waiting for it.
  static void settle(const std::shared_ptr<Shared>& shared, const std::shared_ptr<InFlight>& job);
  std::shared_ptr<InFlight> ask(std::string path, Asker asker,
                                std::optional<runtime::Duration> limit);
  // Watches the limit of one asker.
  void limit(Limited limited);
  void armSweep(runtime::TimePoint at);
  // Gives up on the askers and the rounds' queries whose limit has passed.
  void sweep();
  // Has the pool watched (by its owner, this) while the batch has queries no thread has taken.
  static void watch(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Batch>& batch);
  // Looks for stuck threads while a batch still has such queries.
  void watchStuck();
  // Whether a batch still has queries no thread has taken; forgets the others.
  bool anyWatched();

  runtime::Loop& loop_;
  std::shared_ptr<Shared> shared_;
  std::vector<Limited> limited_;  // askers with a limit (settled ones stay until a sweep)
  runtime::Timer sweepTimer_;
  runtime::Timer watchTimer_;
  runtime::TimePoint sweepAt_{};
  std::size_t pruneAt_ = 64;
};

}  // namespace tallowin::app
