#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/watch/file_system.h"
#include "runtime/errors.h"
#include "runtime/loop.h"

namespace tallowin::app {

// One of a check pass's first queries: the path whose answer fills slot `slot` of the pass's round.
// The path is shared, not copied: a pass hands over the record's own (a listed record's path never
// changes), kept for as long as the query may run, a hung one included.
struct RoundQuery {
  std::size_t slot = 0;
  std::shared_ptr<const std::string> path;
};

// The first answers of a check pass: one slot per record of the list, filled on the loop in
// whatever order the answers come, and taken by the walk in list order. The walk waits only for a
// slot that is still empty, and then without a coroutine or a completion of the slot's own, so a
// pass over many files costs little more than their status calls.
class AnswerRound {
 public:
  // The file's status, or the failure met asking for it (the time limit's included).
  using Outcome = std::variant<FileStatus, std::exception_ptr>;

  AnswerRound(runtime::Loop& loop, std::size_t size) : loop_(loop), slots_(size) {}
  AnswerRound(const AnswerRound&) = delete;
  AnswerRound& operator=(const AnswerRound&) = delete;

  // Called on the loop with the index of each slot as it is filled.
  std::function<void(std::size_t)> onAnswer;

  bool settled(std::size_t index) const { return slots_[index].has_value(); }
  const Outcome& outcome(std::size_t index) const { return *slots_[index]; }

  // Fills the slot; the first outcome wins, a later one (an answer after the limit) is ignored.
  void settle(std::size_t index, Outcome outcome) {
    if (slots_[index]) {
      return;
    }
    slots_[index].emplace(std::move(outcome));
    if (onAnswer) {
      onAnswer(index);
    }
    if (waiting_ != nullptr && waitingFor_ == index) {
      Awaiter* awaiter = std::exchange(waiting_, nullptr);
      loop_.removeWaiter(*awaiter);
      awaiter->coroutine_.resume();
    }
  }

  // `co_await round.until(i)` resumes once slot i is filled.
  class Awaiter final : public runtime::Waiter {
   public:
    Awaiter(AnswerRound& round, std::size_t index) : round_(round), index_(index) {}

    bool await_ready() const noexcept { return round_.settled(index_); }
    bool await_suspend(std::coroutine_handle<> coroutine) noexcept {
      if (round_.loop_.stopped()) {
        abandoned_ = true;
        return false;
      }
      coroutine_ = coroutine;
      round_.waiting_ = this;
      round_.waitingFor_ = index_;
      round_.loop_.addWaiter(*this);
      return true;
    }
    void await_resume() const {
      if (abandoned_) {
        throw runtime::LoopStopped();
      }
    }

   private:
    friend class AnswerRound;
    void abandon() noexcept override {
      round_.waiting_ = nullptr;
      abandoned_ = true;
      coroutine_.resume();
    }

    AnswerRound& round_;
    std::size_t index_;
    std::coroutine_handle<> coroutine_;
    bool abandoned_ = false;
  };
  Awaiter until(std::size_t index) { return Awaiter(*this, index); }

 private:
  runtime::Loop& loop_;
  std::vector<std::optional<Outcome>> slots_;
  Awaiter* waiting_ = nullptr;  // the walk, while it waits
  std::size_t waitingFor_ = 0;
};

}  // namespace tallowin::app
