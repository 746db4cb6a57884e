#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "runtime/task.h"

// Counts live instances; a coroutine holding one shows whether its frame still exists.
struct LiveCounter {
  static inline int live = 0;
  LiveCounter() { ++live; }
  LiveCounter(const LiveCounter&) { ++live; }
  ~LiveCounter() { --live; }
};

// The result of a task that has ended; rethrows its failure.
template <typename T>
T resultOf(tallowin::runtime::Task<T>& task) {
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
  if (!task.done()) {
    throw std::logic_error("resultOf needs a task that has ended");
  }
  std::optional<Stored> out;
  std::exception_ptr error;
  auto take = [](tallowin::runtime::Task<T>& done, std::optional<Stored>& into,
                 std::exception_ptr& failure) -> tallowin::runtime::Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await done;
        into.emplace(true);
      } else {
        into.emplace(co_await done);
      }
    } catch (...) {
      failure = std::current_exception();
    }
  };
  take(task, out, error).detach();
  if (error) {
    std::rethrow_exception(error);
  }
  if constexpr (!std::is_void_v<T>) {
    return std::move(*out);
  }
}
