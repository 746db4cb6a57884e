/*
 * Runs calls on a window's thread by sending the window a number, never a pointer: sendWindowCall
 * files the shared record under an id, and runWindowCall looks that id up on the receiving side. A
 * late or foreign message therefore finds no record to touch. Whether the result counts is decided
 * by the record's state, which run and settle change under its mutex.
 */
#include "engine/src/window_call.h"

#include <atomic>
#include <unordered_map>

namespace tallowin::engine {

namespace {

constexpr std::chrono::milliseconds kUsualLimit{5000};
std::atomic<std::chrono::milliseconds::rep> limitForTests{0};

// The calls of this process whose callers still wait, by the id their message carries.
class LiveCalls {
 public:
  LPARAM add(std::shared_ptr<WindowCall> call) {
    const std::lock_guard lock(mutex_);
    const LPARAM id = next_++;
    calls_.emplace(id, std::move(call));
    return id;
  }
  void remove(LPARAM id) {
    const std::lock_guard lock(mutex_);
    calls_.erase(id);
  }
  std::shared_ptr<WindowCall> find(LPARAM id) {
    const std::lock_guard lock(mutex_);
    const auto found = calls_.find(id);
    return found != calls_.end() ? found->second : nullptr;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<LPARAM, std::shared_ptr<WindowCall>> calls_;
  LPARAM next_ = 1;
};

LiveCalls& liveCalls() {
  // Never destroyed: UI Automation's threads may still call while the process ends.
  static LiveCalls* const calls = new LiveCalls();
  return *calls;
}

}  // namespace

void WindowCall::run() {
  {
    const std::lock_guard lock(mutex_);
    if (state_ != State::Pending) {
      return;
    }
    state_ = State::Running;
  }
  // The body runs without the lock, so a caller whose time is up can settle at once instead of
  // waiting for it.
  bool finished = false;
  try {
    execute();
    finished = true;
  } catch (...) {
    // A body that could not finish answers nothing; the window's thread goes on.
  }
  const std::lock_guard lock(mutex_);
  // If the caller gave up meanwhile, GivenUp stands: settle has already answered false.
  if (state_ == State::Running) {
    state_ = finished ? State::Done : State::Failed;
  }
}

bool WindowCall::settle() {
  const std::lock_guard lock(mutex_);
  if (state_ == State::Done) {
    return true;
  }
  state_ = State::GivenUp;
  return false;
}

UINT windowCallMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"TallowinAccessibilityCall");
  return message;
}

bool sendWindowCall(HWND window, const std::shared_ptr<WindowCall>& call) {
  const LPARAM id = liveCalls().add(call);
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutW(window, windowCallMessage(), 0, id, SMTO_NORMAL,
                        static_cast<UINT>(windowCallLimit().count()), &ignored);
  // From here on a message still in the queue finds nothing. The result of the send is not needed,
  // as settle reads the outcome from the record.
  liveCalls().remove(id);
  return call->settle();
}

LRESULT runWindowCall(LPARAM id) {
  const std::shared_ptr<WindowCall> call = liveCalls().find(id);
  // A live id that reaches a window of another thread is ignored, so the body runs on its own
  // thread or not at all.
  if (call && call->thread() == ::GetCurrentThreadId()) {
    call->run();
  }
  return 0;
}

std::chrono::milliseconds windowCallLimit() {
  const auto forTests = limitForTests.load();
  return forTests > 0 ? std::chrono::milliseconds(forTests) : kUsualLimit;
}

void replaceWindowCallLimitForTests(std::chrono::milliseconds limit) {
  limitForTests = limit.count();
}

}  // namespace tallowin::engine
