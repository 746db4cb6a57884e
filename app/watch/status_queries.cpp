#include "app/watch/status_queries.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/completion.h"
#include "runtime/errors.h"

namespace tallowin::app {

namespace {
constexpr runtime::Duration::rep kNotStarted = std::numeric_limits<runtime::Duration::rep>::min();
}  // namespace

// Whoever waits for an answer: a coroutine through its completion, or a slot of a pass's round.
struct StatusQueries::Asker {
  std::optional<runtime::Completion<FileStatus>> completion;
  std::shared_ptr<AnswerRound> round;
  std::size_t index = 0;

  bool settled() const { return completion ? completion->settled() : round->settled(index); }
  void resolve(const FileStatus& status) {
    if (completion) {
      completion->resolve(status);
    } else {
      round->settle(index, status);
    }
  }
  void fail(std::exception_ptr error) {
    if (completion) {
      completion->fail(std::move(error));
    } else {
      round->settle(index, std::move(error));
    }
  }
};

// Everyone waiting for one query: nearly always a single asker, kept without an allocation.
class StatusQueries::Askers {
 public:
  bool empty() const { return !first_; }
  void add(Asker asker) {
    if (!first_) {
      first_.emplace(std::move(asker));
    } else {
      more_.push_back(std::move(asker));
    }
  }
  // Drops those already answered (by their limit).
  void dropSettled() {
    std::erase_if(more_, [](const Asker& asker) { return asker.settled(); });
    if (first_ && first_->settled()) {
      first_.reset();
      if (!more_.empty()) {
        first_.emplace(std::move(more_.front()));
        more_.erase(more_.begin());
      }
    }
  }
  template <typename Visit>
  void forEach(Visit visit) {
    if (first_) {
      visit(*first_);
    }
    for (Asker& asker : more_) {
      visit(asker);
    }
  }

 private:
  std::optional<Asker> first_;
  std::vector<Asker> more_;
};

// One query for a path and everyone waiting for its answer. `waiting` is loop-thread data; the
// worker sets `startedAt`, `outcome` and `finished` and reads `unwanted`.
struct StatusQueries::InFlight {
  std::string path;
  Askers waiting;
  std::atomic<bool> unwanted{false};
  std::atomic<bool> finished{false};
  std::atomic<runtime::Duration::rep> startedAt{kNotStarted};  // on the loop's clock
  // Empty when the worker skipped it because nobody wanted it any more.
  std::variant<std::monostate, FileStatus, std::exception_ptr> outcome;
  // While finished and not yet delivered: the list of finished queries, and its hold on this.
  InFlight* nextFinished = nullptr;
  std::shared_ptr<InFlight> holdWhileFinished;
};

// Queries handed to the threads together, cut into stretches of neighbours in list order. A thread
// takes a stretch to itself and works through it a query at a time, so quick queries cost no fight
// over one counter; once no stretch is left untaken, a thread helps with one another thread has
// begun. While any query is left untaken, one more turn of the batch waits in the pool's queue, so
// when every thread working on the batch hangs, the pool sees work waiting and starts another
// thread for it, which goes on past the hung query: a query that hangs holds back none but itself.
struct StatusQueries::Batch {
  // Queries [next, end) of one stretch not yet taken.
  struct alignas(64) Stretch {
    std::atomic<std::size_t> next{0};
    std::size_t end = 0;
  };

  explicit Batch(std::vector<std::shared_ptr<InFlight>> queries) : jobs(std::move(queries)) {
    // Small batches go a query at a time, as there is little to share; larger ones in up to
    // kMostStretches stretches of at most kLongestStretch queries.
    const std::size_t length =
        std::clamp<std::size_t>(jobs.size() / kMostStretches, 1, kLongestStretch);
    stretches = std::vector<Stretch>((jobs.size() + length - 1) / length);
    for (std::size_t index = 0; index < stretches.size(); ++index) {
      stretches[index].next = index * length;
      stretches[index].end = std::min(jobs.size(), (index + 1) * length);
    }
  }

  // The next query to run, preferably from `stretch` (updated to where it came from); none when
  // every query has been taken.
  std::optional<std::size_t> take(Stretch*& stretch) {
    for (;;) {
      if (stretch != nullptr && stretch->next.load(std::memory_order_relaxed) < stretch->end) {
        if (const std::size_t index = stretch->next.fetch_add(1); index < stretch->end) {
          return index;
        }
      }
      stretch = nullptr;
      if (nextStretch.load(std::memory_order_relaxed) < stretches.size()) {
        if (const std::size_t index = nextStretch.fetch_add(1); index < stretches.size()) {
          stretch = &stretches[index];
          continue;
        }
      }
      stretch = begunWithQueriesLeft();
      if (stretch == nullptr) {
        return std::nullopt;
      }
    }
  }

  // Whether any query besides those already taken is left, in `stretch` or anywhere else.
  bool queriesLeft(const Stretch& stretch) {
    return stretch.next.load(std::memory_order_relaxed) < stretch.end ||
           nextStretch.load(std::memory_order_relaxed) < stretches.size() ||
           begunWithQueriesLeft() != nullptr;
  }

  static constexpr std::size_t kMostStretches = 16;
  static constexpr std::size_t kLongestStretch = 32;
  std::vector<std::shared_ptr<InFlight>> jobs;
  std::vector<Stretch> stretches;
  alignas(64) std::atomic<std::size_t> nextStretch{0};
  alignas(64) std::atomic<std::size_t> queuedTurns{0};
  runtime::TimePoint sentAt = runtime::Clock::now();

 private:
  Stretch* begunWithQueriesLeft() {
    for (Stretch& stretch : stretches) {
      if (stretch.next.load(std::memory_order_relaxed) < stretch.end) {
        return &stretch;
      }
    }
    return nullptr;
  }
};

// An asker with a time limit.
struct StatusQueries::Limited {
  std::weak_ptr<InFlight> job;
  Asker answer;
  runtime::TimePoint askedAt;
  runtime::Duration limit;
};

struct StatusQueries::Shared {
  explicit Shared(runtime::WorkerPool& pool) : workers(&pool), submitter(pool.submitter()) {}
  runtime::WorkerPool* workers;  // loop thread only
  runtime::WorkerPool::Submitter submitter;
  FileSystem* fileSystem = nullptr;
  std::shared_ptr<runtime::Inbox> inbox;
  std::function<runtime::TimePoint()> clock;
  // Queries given up at their limit while their call still runs: a later asker of the same path
  // joins the call instead of taking another thread. Loop thread.
  std::unordered_map<std::string, std::shared_ptr<InFlight>> byPath;
  bool closed = false;            // the StatusQueries is gone: start nothing new
  std::atomic<bool> gone{false};  // the same, for the threads: run no query not yet started

  // Queries asked during the loop's current turn, handed to the threads together at its end.
  std::vector<std::shared_ptr<InFlight>> unsent;

  // Finished queries on their way to the loop, newest first; one delivery is posted for many.
  // Threads add to it without a lock, so quick answers do not queue up on one.
  alignas(64) std::atomic<InFlight*> finished{nullptr};
  std::atomic<bool> deliveryPosted{false};
};

StatusQueries::StatusQueries(runtime::Loop& loop, runtime::WorkerPool& workers,
                             FileSystem& fileSystem)
    : loop_(loop), shared_(std::make_shared<Shared>(workers)) {
  shared_->fileSystem = &fileSystem;
  shared_->inbox = loop.inbox();
  shared_->clock = loop.sharedClock();
}

StatusQueries::~StatusQueries() {
  shared_->closed = true;
  shared_->gone = true;
  for (auto& [path, job] : shared_->byPath) {
    job->unwanted = true;
  }
}

std::size_t StatusQueries::inFlight() const {
  return shared_->byPath.size();
}

void StatusQueries::submit(const std::shared_ptr<Shared>& shared,
                           const std::shared_ptr<InFlight>& job) {
  if (shared->unsent.empty()) {
    shared->inbox->post([shared] {
      auto batch = std::make_shared<Batch>(std::exchange(shared->unsent, {}));
      shared->unsent.reserve(batch->jobs.size());  // the next pass asks as many again
      if (!shared->closed) {
        batch->queuedTurns = 1;
        shared->workers->submit([shared, batch] { runBatch(shared, batch); }, batch->sentAt);
      }
    });
  }
  shared->unsent.push_back(job);
}

void StatusQueries::runBatch(const std::shared_ptr<Shared>& shared,
                             const std::shared_ptr<Batch>& batch) {
  batch->queuedTurns.fetch_sub(1);
  Batch::Stretch* stretch = nullptr;
  while (const std::optional<std::size_t> index = batch->take(stretch)) {
    // The queries not yet taken have waited since the batch went to the threads: the pool adds
    // threads while that is longer than a query takes, or when this one hangs.
    if (batch->queuedTurns.load() == 0 && batch->queriesLeft(*stretch)) {
      std::size_t none = 0;
      if (batch->queuedTurns.compare_exchange_strong(none, 1)) {
        shared->submitter.submit([shared, batch] { runBatch(shared, batch); }, batch->sentAt);
      }
    }
    runtime::WorkerPool::stillWorking();
    run(shared, batch->jobs[*index]);
  }
  runtime::WorkerPool::nothingDone();
}

void StatusQueries::run(const std::shared_ptr<Shared>& shared,
                        const std::shared_ptr<InFlight>& job) {
  if (!job->unwanted && !shared->gone) {
    job->startedAt = shared->clock().time_since_epoch().count();
    try {
      job->outcome = shared->fileSystem->queryStatus(job->path);
    } catch (...) {
      job->outcome = std::current_exception();
    }
  }
  job->finished = true;
  // One delivery at a time is on its way to the loop: an answer that finishes while one is
  // pending goes with it, so quick answers share a wake-up of the loop, and none is ever held
  // for an answer still to come (which may hang).
  job->holdWhileFinished = job;
  job->nextFinished = shared->finished.load();
  while (!shared->finished.compare_exchange_weak(job->nextFinished, job.get())) {
  }
  // Refused once the loop has stopped; then nobody is waiting any more.
  if (!shared->deliveryPosted.load() && !shared->deliveryPosted.exchange(true)) {
    shared->inbox->post([shared] { deliver(shared); });
  }
}

void StatusQueries::deliver(const std::shared_ptr<Shared>& shared) {
  // Answers that finish while a delivery runs go with it, without a post of their own. Once the
  // list is found empty after the flag is cleared, a query finishing later posts anew.
  do {
    handOver(shared);
    shared->deliveryPosted = false;
  } while (shared->finished.load() != nullptr && !shared->deliveryPosted.exchange(true));
}

void StatusQueries::handOver(const std::shared_ptr<Shared>& shared) {
  // Turned round in place into the order they finished.
  InFlight* oldest = nullptr;
  for (InFlight* job = shared->finished.exchange(nullptr); job != nullptr;) {
    InFlight* next = std::exchange(job->nextFinished, oldest);
    oldest = job;
    job = next;
  }
  for (InFlight* taken = oldest; taken != nullptr;) {
    const std::shared_ptr<InFlight> job = std::move(taken->holdWhileFinished);
    taken = std::exchange(job->nextFinished, nullptr);
    if (std::holds_alternative<std::monostate>(job->outcome) && !job->waiting.empty() &&
        !shared->closed) {
      // Someone asked again after the job was given up: run it after all.
      job->unwanted = false;
      submit(shared, job);
      continue;
    }
    if (!shared->byPath.empty()) {
      if (auto found = shared->byPath.find(job->path);
          found != shared->byPath.end() && found->second == job) {
        shared->byPath.erase(found);
      }
    }
    // Resuming a waiter may run a whole step of a check pass; the list is ours by then.
    std::exchange(job->waiting, {}).forEach([&](Asker& asker) {
      if (auto* status = std::get_if<FileStatus>(&job->outcome)) {
        asker.resolve(*status);
      } else if (auto* error = std::get_if<std::exception_ptr>(&job->outcome)) {
        asker.fail(*error);
      }
    });
  }
}

std::shared_ptr<StatusQueries::InFlight> StatusQueries::ask(
    std::string path, Asker asker, std::optional<runtime::Duration> limit) {
  std::shared_ptr<InFlight> job;
  if (!shared_->byPath.empty()) {
    if (auto found = shared_->byPath.find(path); found != shared_->byPath.end()) {
      job = found->second;  // still hangs: wait for that call
    }
  }
  const bool joining = job != nullptr;
  if (!joining) {
    job = std::make_shared<InFlight>();
    job->path = std::move(path);
  }
  job->unwanted = false;
  if (limit) {
    this->limit(Limited{job, asker, loop_.now(), *limit});
  }
  job->waiting.add(std::move(asker));
  if (!joining) {
    submit(shared_, job);
  }
  return job;
}

runtime::Task<FileStatus> StatusQueries::query(std::string path,
                                               std::optional<runtime::Duration> limit) {
  runtime::Completion<FileStatus> answer(loop_);
  ask(std::move(path), Asker{answer, nullptr, 0}, limit);
  co_return co_await answer;
}

void StatusQueries::askInto(const std::shared_ptr<AnswerRound>& round, std::size_t index,
                            std::string path, runtime::Duration limit) {
  ask(std::move(path), Asker{std::nullopt, round, index}, limit);
}

void StatusQueries::limit(Limited limited) {
  const runtime::TimePoint due = limited.askedAt + limited.limit;
  // Answered askers are dropped whenever the list has doubled, so it stays as long as the queries
  // still open, however often they are asked between sweeps.
  if (limited_.size() >= pruneAt_) {
    std::erase_if(limited_, [](const Limited& asker) { return asker.answer.settled(); });
    pruneAt_ = std::max<std::size_t>(64, limited_.size() * 2);
  }
  limited_.push_back(std::move(limited));
  armSweep(due);
}

void StatusQueries::armSweep(runtime::TimePoint at) {
  if (sweepTimer_.active() && sweepAt_ <= at) {
    return;
  }
  sweepAt_ = at;
  sweepTimer_ =
      loop_.startTimer(std::max(at - loop_.now(), runtime::Duration::zero()), [this] { sweep(); });
}

void StatusQueries::sweep() {
  deliver(shared_);  // an answer may be waiting in a batch not yet sent
  const runtime::TimePoint now = loop_.now();
  std::optional<bool> saturated;
  std::vector<Limited> due;
  std::optional<runtime::TimePoint> nextSweep;
  std::erase_if(limited_, [&](Limited& asker) {
    const std::shared_ptr<InFlight> running = asker.job.lock();
    if (!running || asker.answer.settled()) {
      return true;
    }
    runtime::TimePoint dueAt = now;  // give up now unless the query may still be let run
    const auto started = running->startedAt.load();
    if (started != kNotStarted) {
      dueAt = std::max(runtime::TimePoint(runtime::Duration(started)), asker.askedAt) + asker.limit;
    } else {
      if (!saturated) {
        saturated = shared_->workers->saturated();
      }
      if (!*saturated) {
        dueAt = now + asker.limit;  // still waiting for a thread: the limit has not begun
      }
    }
    if (dueAt <= now) {
      if (started != kNotStarted && !running->finished) {
        shared_->byPath.try_emplace(running->path, running);  // hangs: later askers join it
      }
      due.push_back(std::move(asker));
      return true;
    }
    nextSweep = std::min(nextSweep.value_or(dueAt), dueAt);
    return false;
  });
  if (nextSweep) {
    sweepTimer_.cancel();
    armSweep(*nextSweep);
  }

  // Resuming an asker may run a whole step of a check pass, which may ask again.
  for (Limited& asker : due) {
    asker.answer.fail(std::make_exception_ptr(runtime::TimeLimitExceeded()));
    if (const std::shared_ptr<InFlight> running = asker.job.lock()) {
      running->waiting.dropSettled();
      if (running->waiting.empty()) {
        running->unwanted = true;  // a query that has not started yet is skipped
      }
    }
  }
}

}  // namespace tallowin::app
