#pragma once

#include <deque>
#include <utility>

#include "runtime/completion.h"
#include "runtime/loop.h"
#include "runtime/task.h"

namespace tallowin::runtime {

// Lets asynchronous operations take turns: one at a time, in the order they asked.
//
//   auto turn = co_await sequence.turn();
//   ... suspending work ...
//   // the next operation starts when `turn` is destroyed
class Sequence {
 public:
  class Turn {
   public:
    Turn(Turn&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (owner_) {
        owner_->passOn();
      }
    }

   private:
    friend class Sequence;
    explicit Turn(Sequence* owner) : owner_(owner) {}
    Sequence* owner_;
  };

  explicit Sequence(Loop& loop) : loop_(loop) {}
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;

  Task<Turn> turn() {
    if (busy_) {
      Completion<> ready(loop_);
      waiting_.push_back(ready);
      co_await ready;
    }
    busy_ = true;
    co_return Turn(this);
  }

 private:
  void passOn() {
    busy_ = false;
    if (!waiting_.empty()) {
      // The next in line is resumed from the loop, not from inside this destructor; the turn is
      // held for it meanwhile.
      busy_ = true;
      loop_.post([next = waiting_.front()]() mutable { next.resolve(); });
      waiting_.pop_front();
    }
  }

  Loop& loop_;
  bool busy_ = false;
  std::deque<Completion<>> waiting_;
};

}  // namespace tallowin::runtime
