#include "app/watch/status_queries.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/completion.h"
#include "runtime/errors.h"

namespace tallowin::app {

namespace {
constexpr runtime::Duration::rep kNotStarted = std::numeric_limits<runtime::Duration::rep>::min();
// Answers gathered before the loop is woken for them, while more queries queue behind.
constexpr std::size_t kLargestBatch = 64;
}  // namespace

// One query for a path and everyone waiting for its answer. `waiting` is loop-thread data; the
// worker sets `startedAt` and `outcome` and reads `unwanted`.
struct StatusQueries::InFlight {
  std::string path;
  std::vector<runtime::Completion<FileStatus>> waiting;
  std::atomic<bool> unwanted{false};
  std::atomic<runtime::Duration::rep> startedAt{kNotStarted};  // on the loop's clock
  std::atomic<bool> awaitedWithoutLimit{false};
  // Empty when the worker skipped it because nobody wanted it any more.
  std::variant<std::monostate, FileStatus, std::exception_ptr> outcome;
};

struct StatusQueries::Shared {
  runtime::WorkerPool* workers;
  FileSystem* fileSystem;
  std::shared_ptr<runtime::Inbox> inbox;
  std::function<runtime::TimePoint()> clock;
  std::unordered_map<std::string, std::shared_ptr<InFlight>> byPath;  // loop thread
  bool closed = false;  // the StatusQueries is gone: start nothing new

  // Queries asked during the loop's current turn, handed to the workers together at its end.
  std::vector<runtime::WorkerPool::Job> unsent;

  // Finished queries on their way to the loop; one delivery is posted for the whole batch.
  std::mutex finishedMutex;
  std::vector<std::shared_ptr<InFlight>> finished;
  bool deliveryPosted = false;
  std::size_t outstanding = 0;  // submitted and not yet finished
};

StatusQueries::StatusQueries(runtime::Loop& loop, runtime::WorkerPool& workers,
                             FileSystem& fileSystem)
    : loop_(loop), shared_(std::make_shared<Shared>()) {
  shared_->workers = &workers;
  shared_->fileSystem = &fileSystem;
  shared_->inbox = loop.inbox();
  shared_->clock = loop.sharedClock();
}

StatusQueries::~StatusQueries() {
  shared_->closed = true;
  for (auto& [path, job] : shared_->byPath) {
    job->unwanted = true;
  }
}

std::size_t StatusQueries::inFlight() const {
  return shared_->byPath.size();
}

void StatusQueries::submit(const std::shared_ptr<Shared>& shared,
                           const std::shared_ptr<InFlight>& job) {
  {
    std::lock_guard lock(shared->finishedMutex);
    ++shared->outstanding;
  }
  if (shared->unsent.empty()) {
    shared->inbox->post([shared] {
      if (!shared->closed) {
        shared->workers->submitAll(std::exchange(shared->unsent, {}));
      }
    });
  }
  shared->unsent.push_back([job, shared] {
    if (!job->unwanted) {
      job->startedAt = shared->clock().time_since_epoch().count();
      try {
        job->outcome = shared->fileSystem->queryStatus(job->path);
      } catch (...) {
        job->outcome = std::current_exception();
      }
    }
    // The loop is woken for a batch: while two or more queries are still to finish, the next
    // answer follows within moments. With fewer, the last might hang and hold the batch back, so
    // the answers go at once; so does the answer to a query without a time limit, which nothing
    // else would come to fetch. (Should both remaining queries hang, a time limit coming due
    // fetches the batch.)
    bool post = false;
    {
      std::lock_guard lock(shared->finishedMutex);
      --shared->outstanding;
      shared->finished.push_back(job);
      const bool batching = shared->outstanding >= 2 && !job->awaitedWithoutLimit &&
                            shared->finished.size() < kLargestBatch;
      if (!shared->deliveryPosted && !batching) {
        shared->deliveryPosted = true;
        post = true;
      }
    }
    // Refused once the loop has stopped; then nobody is waiting any more.
    if (post) {
      shared->inbox->post([shared] { deliver(shared); });
    }
  });
}

void StatusQueries::deliver(const std::shared_ptr<Shared>& shared) {
  std::vector<std::shared_ptr<InFlight>> batch;
  {
    std::lock_guard lock(shared->finishedMutex);
    batch.swap(shared->finished);
    shared->deliveryPosted = false;
  }

  for (const auto& job : batch) {
    if (std::holds_alternative<std::monostate>(job->outcome) && !job->waiting.empty() &&
        !shared->closed) {
      // Someone asked again after the job was given up: run it after all.
      job->unwanted = false;
      submit(shared, job);
      continue;
    }
    if (auto found = shared->byPath.find(job->path);
        found != shared->byPath.end() && found->second == job) {
      shared->byPath.erase(found);
    }
    // Resuming a waiter may run a whole step of a check pass; the list is ours by then.
    for (auto& completion : std::exchange(job->waiting, {})) {
      if (auto* status = std::get_if<FileStatus>(&job->outcome)) {
        completion.resolve(*status);
      } else if (auto* error = std::get_if<std::exception_ptr>(&job->outcome)) {
        completion.fail(*error);
      }
    }
  }
}

runtime::Task<FileStatus> StatusQueries::query(std::string path,
                                               std::optional<runtime::Duration> limit) {
  runtime::Completion<FileStatus> answer(loop_);
  const runtime::TimePoint askedAt = loop_.now();
  std::shared_ptr<InFlight>& slot = shared_->byPath[path];
  const bool joining = slot != nullptr;
  if (!joining) {
    slot = std::make_shared<InFlight>();
    slot->path = std::move(path);
  }
  slot->unwanted = false;
  slot->waiting.push_back(answer);
  if (!limit) {
    slot->awaitedWithoutLimit = true;
  }
  std::shared_ptr<InFlight> job = slot;
  if (!joining) {
    submit(shared_, job);
  }
  if (!limit) {
    co_return co_await answer;
  }

  // Checks the limit when it may have passed, and again later while the query has not started or
  // started late. Runs from the timer's own copy, so it may re-arm the timer.
  runtime::Timer deadline;
  std::function<void()> check;
  check = [this, &deadline, &check, answer, job = std::weak_ptr<InFlight>(job), askedAt,
           limit = *limit]() mutable {
    deliver(shared_);  // an answer may be waiting in a batch not yet sent
    const std::shared_ptr<InFlight> running = job.lock();
    if (!running || answer.settled()) {
      return;
    }
    const runtime::TimePoint now = loop_.now();
    runtime::TimePoint due = now;  // give up now unless the query may still be let run
    if (const auto started = running->startedAt.load(); started != kNotStarted) {
      due = std::max(runtime::TimePoint(runtime::Duration(started)), askedAt) + limit;
    } else if (!shared_->workers->saturated()) {
      due = now + limit;  // still waiting for a thread: the limit has not begun
    }
    if (due > now) {
      deadline = loop_.startTimer(due - now, check);
      return;
    }
    answer.fail(std::make_exception_ptr(runtime::TimeLimitExceeded()));
    // Only locals from here on: the waiter may have ended, and this frame with it.
    std::erase_if(running->waiting,
                  [](const runtime::Completion<FileStatus>& c) { return c.settled(); });
    if (running->waiting.empty()) {
      running->unwanted = true;  // a job that has not started yet is skipped
    }
  };
  deadline = loop_.startTimer(*limit, check);
  co_return co_await answer;
}

}  // namespace tallowin::app
