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

// A round whose answers are not all in, and the pass's round it fills.
struct StatusQueries::OpenRound {
  std::shared_ptr<Round> round;
  std::shared_ptr<AnswerRound> answers;
};

struct StatusQueries::Shared {
  explicit Shared(runtime::WorkerPool& pool) : workers(&pool), submitter(pool.submitter()) {}
  // Finished queries whose delivery the loop refused, as it had stopped, hold themselves until
  // now.
  ~Shared() {
    for (InFlight* job = finished.exchange(nullptr); job != nullptr;) {
      InFlight* next = job->nextFinished;
      job->holdWhileFinished.reset();
      job = next;
    }
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
  runtime::WorkerPool* workers;  // loop thread only
  runtime::WorkerPool::Submitter submitter;
  FileSystem* fileSystem = nullptr;
  std::shared_ptr<runtime::Inbox> inbox;
  std::function<runtime::TimePoint()> clock;  // empty: the loop's clock is Clock itself
  // The loop's time at a moment read as `onClock` on Clock.
  runtime::TimePoint loopTime(runtime::TimePoint onClock) const {
    return clock ? clock() : onClock;
  }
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

  // Loop thread: the rounds with slots still to fill, and what to do once none is left.
  std::vector<OpenRound> rounds;
  std::function<void()> noRoundsLeft;
  // Loop thread, for a pool its owner watches: the batches that may still have queries no thread
  // has taken, and what starts the watch over them.
  std::vector<std::weak_ptr<Batch>> watched;
  std::function<void()> startWatching;
};

// Queries handed to the threads together, cut into stretches of neighbours in list order. A
// thread takes a stretch to itself and works through it a query at a time, so quick queries cost
// no fight over one counter; once no stretch is left untaken, a thread helps with one another
// thread has begun. While any query is left untaken, one more turn of the batch waits in the
// pool's queue, so when every thread working on the batch hangs, the pool sees work waiting and
// starts another thread for it, which goes on past the hung query: a query that hangs holds back
// none but itself.
struct StatusQueries::Batch {
  // Queries [next, end) of one stretch not yet taken.
  struct alignas(64) Stretch {
    std::atomic<std::size_t> next{0};
    std::size_t end = 0;
  };

  explicit Batch(std::size_t count) {
    // Small batches go a query at a time, as there is little to share; larger ones in up to
    // kMostStretches stretches of at most kLongestStretch queries.
    const std::size_t length = std::clamp<std::size_t>(count / kMostStretches, 1, kLongestStretch);
    stretches = std::vector<Stretch>((count + length - 1) / length);
    for (std::size_t index = 0; index < stretches.size(); ++index) {
      stretches[index].next = index * length;
      stretches[index].end = std::min(count, (index + 1) * length);
    }
  }
  virtual ~Batch() = default;
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Runs query `index` on the calling thread; `self` is this batch, `begun` when the thread began
  // the step (on Clock).
  virtual void runOne(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Batch>& self,
                      std::size_t index, runtime::TimePoint begun) = 0;
  // Sends the loop the answers the batch holds back, if any: the thread is about to run the last
  // query nobody has taken, which may hang, or has no more to take.
  virtual void flush(const std::shared_ptr<Shared>& /*shared*/,
                     const std::shared_ptr<Batch>& /*self*/) {}
  // The same for answers held back since `begun` minus the gathering time, as the thread begins
  // its next step at `begun` (on Clock).
  virtual void flushGathered(const std::shared_ptr<Shared>& /*shared*/,
                             const std::shared_ptr<Batch>& /*self*/, runtime::TimePoint /*begun*/) {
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

  // Whether any query is left that no thread has taken.
  bool anyUntaken() {
    return nextStretch.load(std::memory_order_relaxed) < stretches.size() ||
           begunWithQueriesLeft() != nullptr;
  }

  // The same, looking first in `stretch`.
  bool queriesLeft(const Stretch& stretch) {
    return stretch.next.load(std::memory_order_relaxed) < stretch.end || anyUntaken();
  }

  static constexpr std::size_t kMostStretches = 16;
  static constexpr std::size_t kLongestStretch = 32;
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

// Queries asked one by one, each with its record.
struct StatusQueries::JobBatch final : Batch {
  explicit JobBatch(std::vector<std::shared_ptr<InFlight>> queries)
      : Batch(queries.size()), jobs(std::move(queries)) {}
  void runOne(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Batch>& /*self*/,
              std::size_t index, runtime::TimePoint begun) override {
    run(shared, jobs[index], begun);
  }
  std::vector<std::shared_ptr<InFlight>> jobs;
};

// A pass's first queries, asked together: their answers side by side in one array, each handed
// to the loop through a list threaded through the array, so a query costs the threads no
// allocation, no count of references and no record of its own.
struct StatusQueries::Round final : Batch {
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  struct Slot {
    // The thread sets `startedAt`, then the answer, then `finished`; the loop sets `unwanted`.
    std::atomic<runtime::Duration::rep> startedAt{kNotStarted};  // on the loop's clock
    std::atomic<bool> unwanted{false};  // given up before it started: not run
    std::atomic<bool> finished{false};
    FileStatus status{DateTime::notFound(), -1};
    std::exception_ptr error;
    std::size_t nextFinished = kNone;
    // Loop thread: the call went on past the limit; later askers of the path wait for it here.
    std::shared_ptr<InFlight> hung;
  };

  Round(const std::shared_ptr<AnswerRound>& round, std::vector<RoundQuery> asked,
        runtime::TimePoint at, runtime::Duration within)
      : Batch(asked.size()),
        answers(round),
        queries(std::move(asked)),
        slots(std::make_unique<Slot[]>(queries.size())),
        askedAt(at),
        limit(within),
        unfilled(queries.size()) {}
  void runOne(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Batch>& self,
              std::size_t index, runtime::TimePoint begun) override {
    runInRound(shared, self, index, begun);
  }
  void flush(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Batch>& self) override {
    if (finished.load() != kNone) {
      postDelivery(shared, self);
    }
  }
  void flushGathered(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Batch>& self,
                     runtime::TimePoint begun) override {
    const runtime::Duration::rep since = unpostedSince.load(std::memory_order_relaxed);
    if (since != kNotStarted &&
        begun - runtime::TimePoint(runtime::Duration(since)) >= kGatherFor) {
      postDelivery(shared, self);
    }
  }
  // Posts a delivery unless one is on its way.
  void postDelivery(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Batch>& self) {
    if (!deliveryPosted.load() && !deliveryPosted.exchange(true)) {
      shared->inbox->post(
          [shared, round = std::static_pointer_cast<Round>(self)] { deliverRound(shared, round); });
    }
  }

  // Quick answers are gathered for this long before the loop is woken for them, so a pass over
  // local files wakes it once or twice, not once every few answers: every wake-up of the window's
  // thread costs more than many answers, most of all under Wine. Well under a frame, so a list
  // in view fills as smoothly. An answer that took this long itself (a distant share) goes at once.
  static constexpr runtime::Duration kGatherFor = std::chrono::milliseconds(10);

  // Weak, so that a thread never ends the pass's round: that belongs to the loop.
  std::weak_ptr<AnswerRound> answers;
  std::vector<RoundQuery> queries;
  std::unique_ptr<Slot[]> slots;
  runtime::TimePoint askedAt;
  runtime::Duration limit;
  std::size_t firstOpen = 0;  // loop: every slot before it is filled
  std::size_t unfilled = 0;   // loop: slots of `answers` not yet filled
  // Finished queries on their way to the loop, newest first, whether a delivery is posted, and
  // since when (on Clock) the first answer not yet posted waits.
  alignas(64) std::atomic<std::size_t> finished{kNone};
  std::atomic<bool> deliveryPosted{false};
  std::atomic<runtime::Duration::rep> unpostedSince{kNotStarted};
};

// An asker with a time limit.
struct StatusQueries::Limited {
  std::weak_ptr<InFlight> job;
  Asker answer;
  runtime::TimePoint askedAt;
  runtime::Duration limit;
};

StatusQueries::StatusQueries(runtime::Loop& loop, runtime::WorkerPool& workers,
                             FileSystem& fileSystem)
    : loop_(loop), shared_(std::make_shared<Shared>(workers)) {
  shared_->fileSystem = &fileSystem;
  shared_->inbox = loop.inbox();
  shared_->clock = loop.sharedClock();
  if (workers.watchedByOwner()) {
    // The threads of a batch may all hang while it has queries no thread has taken; the loop
    // looks for that as long as there are any.
    shared_->startWatching = [this] {
      if (!watchTimer_.active()) {
        watchTimer_ = loop_.startTimer(shared_->workers->watchInterval(), [this] { watchStuck(); });
      }
    };
  }
  shared_->noRoundsLeft = [this] {
    // Nothing left to watch: no timer wakes the loop for it.
    if (limited_.empty()) {
      sweepTimer_.cancel();
    }
    if (!anyWatched()) {
      watchTimer_.cancel();
    }
  };
}

StatusQueries::~StatusQueries() {
  shared_->noRoundsLeft = nullptr;
  shared_->startWatching = nullptr;
  shared_->watched.clear();
  shared_->rounds.clear();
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
      auto batch = std::make_shared<JobBatch>(std::exchange(shared->unsent, {}));
      shared->unsent.reserve(batch->jobs.size());  // the next time asks as many again
      if (!shared->closed) {
        batch->queuedTurns = 1;
        shared->workers->submit([shared, batch] { runBatch(shared, batch); }, batch->sentAt);
        watch(shared, batch);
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
    if (batch->queriesLeft(*stretch)) {
      // The queries not yet taken have waited since the batch went to the threads: the pool adds
      // threads while that is longer than a query takes, or when this one hangs.
      std::size_t none = 0;
      if (batch->queuedTurns.load() == 0 && batch->queuedTurns.compare_exchange_strong(none, 1)) {
        shared->submitter.submit([shared, batch] { runBatch(shared, batch); }, batch->sentAt);
      }
    } else {
      batch->flush(shared, batch);  // this may be the last query, and it may hang
    }
    const runtime::TimePoint begun = runtime::WorkerPool::stillWorking();
    batch->flushGathered(shared, batch, begun);
    batch->runOne(shared, batch, *index, begun);
  }
  batch->flush(shared, batch);
  runtime::WorkerPool::nothingDone();
}

void StatusQueries::run(const std::shared_ptr<Shared>& shared, const std::shared_ptr<InFlight>& job,
                        runtime::TimePoint begun) {
  if (!job->unwanted && !shared->gone) {
    job->startedAt = shared->loopTime(begun).time_since_epoch().count();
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

void StatusQueries::runInRound(const std::shared_ptr<Shared>& shared,
                               const std::shared_ptr<Batch>& batch, std::size_t index,
                               runtime::TimePoint begun) {
  auto& round = static_cast<Round&>(*batch);
  Round::Slot& slot = round.slots[index];
  if (slot.unwanted.load(std::memory_order_relaxed) || shared->gone) {
    return;  // nobody waits for it
  }
  slot.startedAt.store(shared->loopTime(begun).time_since_epoch().count(),
                       std::memory_order_relaxed);
  try {
    slot.status = shared->fileSystem->queryStatus(*round.queries[index].path);
  } catch (...) {
    slot.error = std::current_exception();
  }
  slot.finished.store(true, std::memory_order_release);
  // One delivery at a time is on its way to the loop, and every answer that finishes before it
  // runs goes with it. Quick answers wait up to kGatherFor for others to go with, as the thread
  // sees when it begins its next step, and one that took as long itself goes then at once; one left
  // waiting by a thread whose next query hangs goes with another thread's answers, when a thread
  // runs the last query or runs out of them (see runBatch), or at the loop's next look for stuck
  // threads (see watchStuck), whichever comes first.
  slot.nextFinished = round.finished.load(std::memory_order_relaxed);
  while (!round.finished.compare_exchange_weak(slot.nextFinished, index, std::memory_order_release,
                                               std::memory_order_relaxed)) {
  }
  if (!round.deliveryPosted.load() &&
      round.unpostedSince.load(std::memory_order_relaxed) == kNotStarted) {
    round.unpostedSince.store(begun.time_since_epoch().count(), std::memory_order_relaxed);
  }
}

void StatusQueries::deliverRound(const std::shared_ptr<Shared>& shared,
                                 const std::shared_ptr<Round>& round) {
  do {
    handOverRound(shared, *round);
    round->deliveryPosted = false;
  } while (round->finished.load() != Round::kNone && !round->deliveryPosted.exchange(true));
}

void StatusQueries::handOverRound(const std::shared_ptr<Shared>& shared, Round& round) {
  round.unpostedSince.store(kNotStarted, std::memory_order_relaxed);
  std::size_t oldest = Round::kNone;
  for (std::size_t index = round.finished.exchange(Round::kNone, std::memory_order_acquire);
       index != Round::kNone;) {
    const std::size_t next = std::exchange(round.slots[index].nextFinished, oldest);
    oldest = index;
    index = next;
  }
  const std::shared_ptr<AnswerRound> answers = round.answers.lock();
  for (std::size_t index = oldest; index != Round::kNone;) {
    const std::size_t current = index;
    Round::Slot& slot = round.slots[current];
    index = std::exchange(slot.nextFinished, Round::kNone);
    if (slot.hung) {
      // Given up at the limit; those who asked for the path since wait for this answer.
      const std::shared_ptr<InFlight> job = std::move(slot.hung);
      if (slot.error) {
        job->outcome = slot.error;
      } else {
        job->outcome = slot.status;
      }
      job->finished = true;
      settle(shared, job);
      continue;
    }
    const std::size_t filled = round.queries[current].slot;
    if (answers && !answers->settled(filled)) {
      countFilled(shared, round);
      // Filling a slot may run a whole step of a check pass.
      if (slot.error) {
        answers->settle(filled, slot.error);
      } else {
        answers->settle(filled, slot.status);
      }
    }
  }
}

void StatusQueries::deliverOpenRounds(const std::shared_ptr<Shared>& shared) {
  const std::vector<OpenRound> rounds = shared->rounds;  // filling one may end it
  for (const OpenRound& open : rounds) {
    deliverRound(shared, open.round);
  }
}

void StatusQueries::countFilled(const std::shared_ptr<Shared>& shared, Round& round) {
  if (--round.unfilled > 0) {
    return;
  }
  std::erase_if(shared->rounds, [&](const OpenRound& open) { return open.round.get() == &round; });
  if (shared->rounds.empty() && shared->noRoundsLeft) {
    shared->noRoundsLeft();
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
    settle(shared, job);
  }
}

void StatusQueries::settle(const std::shared_ptr<Shared>& shared,
                           const std::shared_ptr<InFlight>& job) {
  if (std::holds_alternative<std::monostate>(job->outcome) && !job->waiting.empty() &&
      !shared->closed) {
    // Someone asked again after the job was given up: run it after all.
    job->unwanted = false;
    submit(shared, job);
    return;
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

void StatusQueries::askRound(const std::shared_ptr<AnswerRound>& round,
                             std::vector<RoundQuery> queries, runtime::Duration limit) {
  if (!shared_->byPath.empty()) {
    // A path whose call still hangs from an earlier pass joins that call.
    std::erase_if(queries, [&](RoundQuery& query) {
      if (!shared_->byPath.contains(*query.path)) {
        return false;
      }
      ask(*query.path, Asker{std::nullopt, round, query.slot}, limit);
      return true;
    });
  }
  if (queries.empty() || shared_->closed) {
    return;
  }
  const runtime::TimePoint now = loop_.now();
  auto batch = std::make_shared<Round>(round, std::move(queries), now, limit);
  shared_->rounds.push_back(OpenRound{batch, round});
  armSweep(now + limit);
  batch->queuedTurns = 1;
  shared_->workers->submit([shared = shared_, batch] { runBatch(shared, batch); }, batch->sentAt);
  watch(shared_, batch);
}

void StatusQueries::watch(const std::shared_ptr<Shared>& shared,
                          const std::shared_ptr<Batch>& batch) {
  if (shared->startWatching) {
    shared->watched.push_back(batch);
    shared->startWatching();
  }
}

void StatusQueries::watchStuck() {
  // Answers a round holds back while its only working thread hangs on the next query go now,
  // not once a thread started in its place has gathered more.
  deliverOpenRounds(shared_);
  if (!anyWatched()) {
    return;  // every query has a thread: the next batch starts the watch again
  }
  const std::optional<runtime::Duration> next = shared_->workers->watchOnce();
  watchTimer_ =
      loop_.startTimer(next.value_or(shared_->workers->watchInterval()), [this] { watchStuck(); });
}

bool StatusQueries::anyWatched() {
  std::erase_if(shared_->watched, [](const std::weak_ptr<Batch>& watched) {
    const std::shared_ptr<Batch> batch = watched.lock();
    return !batch || !batch->anyUntaken();
  });
  return !shared_->watched.empty();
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
  // An answer may be waiting in a delivery not yet run.
  deliver(shared_);
  deliverOpenRounds(shared_);
  const std::vector<OpenRound> rounds = shared_->rounds;  // filling one may end it
  const runtime::TimePoint now = loop_.now();
  std::optional<bool> saturated;
  // When a query's limit passes: from when it started, or, while it still waits for a thread,
  // only once none can start (every thread the pool may have hangs).
  const auto dueAt = [&](runtime::Duration::rep started, runtime::TimePoint askedAt,
                         runtime::Duration limit) {
    if (started != kNotStarted) {
      return std::max(runtime::TimePoint(runtime::Duration(started)), askedAt) + limit;
    }
    if (!saturated) {
      saturated = shared_->workers->saturated();
    }
    return *saturated ? now : now + limit;
  };
  std::vector<Limited> due;
  std::optional<runtime::TimePoint> nextSweep;
  std::erase_if(limited_, [&](Limited& asker) {
    const std::shared_ptr<InFlight> running = asker.job.lock();
    if (!running || asker.answer.settled()) {
      return true;
    }
    const auto started = running->startedAt.load();
    const runtime::TimePoint at = dueAt(started, asker.askedAt, asker.limit);
    if (at <= now) {
      if (started != kNotStarted && !running->finished) {
        shared_->byPath.try_emplace(running->path, running);  // hangs: later askers join it
      }
      due.push_back(std::move(asker));
      return true;
    }
    nextSweep = std::min(nextSweep.value_or(at), at);
    return false;
  });
  struct DueInRound {
    OpenRound open;
    std::size_t filled;
  };
  std::vector<DueInRound> dueInRounds;
  for (const OpenRound& open : rounds) {
    Round& round = *open.round;
    bool anyOpen = false;
    for (std::size_t index = round.firstOpen; index < round.queries.size(); ++index) {
      Round::Slot& slot = round.slots[index];
      const std::size_t filled = round.queries[index].slot;
      if (open.answers->settled(filled)) {
        if (!anyOpen) {
          round.firstOpen = index + 1;
        }
        continue;
      }
      const auto started = slot.startedAt.load(std::memory_order_relaxed);
      const runtime::TimePoint at = dueAt(started, round.askedAt, round.limit);
      if (at > now) {
        anyOpen = true;
        nextSweep = std::min(nextSweep.value_or(at), at);
        continue;
      }
      if (started == kNotStarted) {
        slot.unwanted = true;  // skipped if it has not started yet
      } else if (!slot.finished.load(std::memory_order_acquire)) {
        // Hangs: later askers of the path join the call rather than start another.
        auto hung = std::make_shared<InFlight>();
        hung->path = *round.queries[index].path;
        hung->startedAt = started;
        if (shared_->byPath.try_emplace(hung->path, hung).second) {
          slot.hung = std::move(hung);
        }
      }
      dueInRounds.push_back(DueInRound{open, filled});
    }
  }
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
  for (const DueInRound& due : dueInRounds) {
    if (!due.open.answers->settled(due.filled)) {
      countFilled(shared_, *due.open.round);
      due.open.answers->settle(due.filled, std::make_exception_ptr(runtime::TimeLimitExceeded()));
    }
  }
}

}  // namespace tallowin::app
