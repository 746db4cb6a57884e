#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "runtime/errors.h"
#include "runtime/loop.h"

namespace tallowin::runtime {

// A result that arrives later on the loop's thread, awaited by one coroutine. Copies share the
// same result: whoever produces it keeps a copy to settle it; the first settlement wins and later
// ones are ignored (a late answer after a time limit, for example). Settle only on the loop's
// thread; threads post to the loop to do it.
template <typename T = void>
class Completion {
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

 public:
  explicit Completion(Loop& loop) : state_(std::make_shared<State>(loop)) {}

  bool settled() const noexcept { return state_->settled; }

  template <typename U = T>
  requires(!std::is_void_v<U>) void resolve(U value) {
    settle([&](State& state) { state.value.emplace(std::move(value)); });
  }

  template <typename U = T>
  requires std::is_void_v<U>
  void resolve() {
    settle([](State& state) { state.value.emplace(); });
  }

  void fail(std::exception_ptr error) {
    settle([&](State& state) { state.error = std::move(error); });
  }

  class Awaiter;
  Awaiter operator co_await() const noexcept { return Awaiter(state_); }

 private:
  struct State {
    explicit State(Loop& owner) : loop(owner) {}
    Loop& loop;
    bool settled = false;
    std::optional<Stored> value;
    std::exception_ptr error;
    Awaiter* waiting = nullptr;
  };

  template <typename Store>
  void settle(Store store) {
    State& state = *state_;
    if (state.settled) {
      return;
    }
    state.settled = true;
    store(state);
    if (Awaiter* awaiter = std::exchange(state.waiting, nullptr)) {
      state.loop.removeWaiter(*awaiter);
      awaiter->coroutine_.resume();
    }
  }

  std::shared_ptr<State> state_;

 public:
  class Awaiter final : public Waiter {
   public:
    explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool await_ready() const noexcept { return state_->settled; }

    bool await_suspend(std::coroutine_handle<> coroutine) noexcept {
      if (state_->loop.stopped()) {
        abandoned_ = true;
        return false;
      }
      coroutine_ = coroutine;
      state_->waiting = this;
      state_->loop.addWaiter(*this);
      return true;
    }

    T await_resume() const {
      if (abandoned_) {
        throw LoopStopped();
      }
      if (state_->error) {
        std::rethrow_exception(state_->error);
      }
      if constexpr (!std::is_void_v<T>) {
        return std::move(*state_->value);
      }
    }

   private:
    friend class Completion;

    void abandon() noexcept override {
      state_->waiting = nullptr;
      abandoned_ = true;
      coroutine_.resume();
    }

    std::shared_ptr<State> state_;
    std::coroutine_handle<> coroutine_;
    bool abandoned_ = false;
  };
};

}  // namespace tallowin::runtime
