#include "app/watch/status_queries.h"

#include <atomic>
#include <exception>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/completion.h"
#include "runtime/errors.h"

namespace tallowin::app {

// One running query for a path and everyone waiting for its answer. Loop-thread data, except
// `unwanted`, which the worker reads before it starts.
struct StatusQueries::InFlight {
  std::string path;
  std::vector<runtime::Completion<FileStatus>> waiting;
  std::atomic<bool> unwanted{false};
};

struct StatusQueries::Shared {
  runtime::WorkerPool* workers;
  FileSystem* fileSystem;
  std::shared_ptr<runtime::Inbox> inbox;
  std::unordered_map<std::string, std::shared_ptr<InFlight>> byPath;
  bool closed = false;  // the StatusQueries is gone: start nothing new
};

StatusQueries::StatusQueries(runtime::Loop& loop, runtime::WorkerPool& workers,
                             FileSystem& fileSystem)
    : loop_(loop),
      shared_(std::make_shared<Shared>(Shared{&workers, &fileSystem, loop.inbox(), {}})) {}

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
  using Outcome = std::variant<FileStatus, std::exception_ptr, std::monostate>;
  shared->workers->submit([job, shared, fileSystem = shared->fileSystem, inbox = shared->inbox] {
    Outcome outcome = std::monostate{};  // skipped: nobody wanted it any more
    if (!job->unwanted) {
      try {
        outcome = fileSystem->queryStatus(job->path);
      } catch (...) {
        outcome = std::current_exception();
      }
    }
    // The post is refused once the loop has stopped; then nobody is waiting any more.
    inbox->post([job, shared, outcome = std::move(outcome)] {
      if (std::holds_alternative<std::monostate>(outcome) && !job->waiting.empty() &&
          !shared->closed) {
        // Someone asked again after the job was given up: run it after all.
        job->unwanted = false;
        submit(shared, job);
        return;
      }
      shared->byPath.erase(job->path);
      for (auto& completion : std::exchange(job->waiting, {})) {
        if (auto* status = std::get_if<FileStatus>(&outcome)) {
          completion.resolve(*status);
        } else if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
          completion.fail(*error);
        }
      }
    });
  });
}

runtime::Task<FileStatus> StatusQueries::query(std::string path,
                                               std::optional<runtime::Duration> limit) {
  runtime::Completion<FileStatus> answer(loop_);
  std::shared_ptr<InFlight>& slot = shared_->byPath[path];
  if (slot) {
    slot->unwanted = false;
    slot->waiting.push_back(answer);
  } else {
    slot = std::make_shared<InFlight>();
    slot->path = path;
    slot->waiting.push_back(answer);
    submit(shared_, slot);
  }
  std::weak_ptr<InFlight> job = slot;

  runtime::Timer deadline;
  if (limit) {
    deadline = loop_.startTimer(*limit, [answer, job]() mutable {
      answer.fail(std::make_exception_ptr(runtime::TimeLimitExceeded()));
      if (auto running = job.lock()) {
        // Stop waiting; when nobody waits, a job that has not started yet is skipped.
        std::erase_if(running->waiting,
                      [](const runtime::Completion<FileStatus>& c) { return c.settled(); });
        if (running->waiting.empty()) {
          running->unwanted = true;
        }
      }
    });
  }
  co_return co_await answer;
}

}  // namespace tallowin::app
