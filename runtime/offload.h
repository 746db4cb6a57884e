#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "runtime/completion.h"
#include "runtime/errors.h"
#include "runtime/loop.h"
#include "runtime/task.h"
#include "runtime/worker_pool.h"

namespace tallowin::runtime {

namespace detail {

// Marks a job as no longer wanted when the waiting side ends, however it ends.
struct AbandonOnExit {
  std::shared_ptr<std::atomic<bool>> flag;
  ~AbandonOnExit() { flag->store(true); }
};

// Settles `completion` from a worker's outcome: index 1 holds a failure, index 2 the result.
template <typename T, typename Outcome>
void settleWith(Completion<T>& completion, Outcome& outcome) {
  if (auto* error = std::get_if<1>(&outcome)) {
    completion.fail(*error);
  } else if constexpr (std::is_void_v<T>) {
    completion.resolve();
  } else {
    completion.resolve(std::move(std::get<2>(outcome)));
  }
}

}  // namespace detail

// Runs `work` on a worker thread and resumes the awaiting coroutine on the loop with its result
// or its exception.
//
// Name a capturing lambda before awaiting: GCC 12 destroys a closure temporary that has
// non-trivial captures twice when it stands inside a co_await expression.
//   auto read = [&fs, path] { return fs.readFile(path); };
//   std::string text = co_await offload(loop, pool, std::move(read)); With a limit, gives up after
//   it with TimeLimitExceeded: a late answer is
// ignored, and a job still waiting for a thread is never started.
template <typename Work, typename Result = std::invoke_result_t<Work&>>
Task<Result> offload(Loop& loop, WorkerPool& pool, Work work,
                     std::optional<Duration> limit = std::nullopt) {
  using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
  using Outcome = std::variant<std::monostate, std::exception_ptr, Stored>;

  Completion<Result> done(loop);
  detail::AbandonOnExit unwanted{std::make_shared<std::atomic<bool>>(false)};

  pool.submit(
      [inbox = loop.inbox(), done, work = std::move(work), abandoned = unwanted.flag]() mutable {
        if (abandoned->load()) {
          return;
        }
        Outcome outcome;
        try {
          if constexpr (std::is_void_v<Result>) {
            work();
            outcome.template emplace<2>();
          } else {
            outcome.template emplace<2>(work());
          }
        } catch (...) {
          outcome.template emplace<1>(std::current_exception());
        }
        // Refused (and dropped here) when the loop has stopped meanwhile.
        inbox->post(
            [done, outcome = std::move(outcome)]() mutable { detail::settleWith(done, outcome); });
      });

  Timer deadline;
  if (limit) {
    deadline = loop.startTimer(*limit, [done, abandoned = unwanted.flag]() mutable {
      abandoned->store(true);
      done.fail(std::make_exception_ptr(TimeLimitExceeded()));
    });
  }
  co_return co_await done;
}

namespace detail {

template <typename T>
Task<void> forwardInto(Task<T> task, Completion<T> into) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      into.resolve();
    } else {
      into.resolve(co_await std::move(task));
    }
  } catch (...) {
    into.fail(std::current_exception());
  }
}

}  // namespace detail

// Awaits `task` for at most `limit`, then gives up with TimeLimitExceeded. The task itself runs on
// to its end; its late result or failure is ignored.
template <typename T>
Task<T> withTimeLimit(Loop& loop, Duration limit, Task<T> task) {
  Completion<T> done(loop);
  Timer deadline = loop.startTimer(
      limit, [done]() mutable { done.fail(std::make_exception_ptr(TimeLimitExceeded())); });
  detail::forwardInto(std::move(task), done).detach();
  co_return co_await done;
}

}  // namespace tallowin::runtime
