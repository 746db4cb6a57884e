#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace tallowin::engine {

// One call from another thread to a window's thread. The caller and the window's thread share the
// record, so it lives until both are done with it. The caller waits for the call up to a limit;
// one that gives up leaves the record behind: a call not yet started never runs, a running one
// finishes on the record, and its result, which nobody takes, goes with the record.
class WindowCall {
 public:
  explicit WindowCall(DWORD thread) : thread_(thread) {}
  virtual ~WindowCall() = default;
  WindowCall(const WindowCall&) = delete;
  WindowCall& operator=(const WindowCall&) = delete;

  // The thread the call is for.
  DWORD thread() const { return thread_; }
  // On that thread: runs the body, unless the caller has given up.
  void run();
  // The caller, once it stops waiting: true when the body ran to its end, and the result is the
  // caller's; otherwise the call is given up from here on.
  bool settle();

 protected:
  virtual void execute() = 0;

 private:
  enum class State { Pending, Running, Done, Failed, GivenUp };

  const DWORD thread_;
  std::mutex mutex_;
  State state_ = State::Pending;
};

// A call whose body fills a result of its own record.
template <typename Result>
class WindowCallOf final : public WindowCall {
 public:
  WindowCallOf(DWORD thread, std::function<void(Result&)> body)
      : WindowCall(thread), body_(std::move(body)) {}
  Result& result() { return result_; }

 private:
  void execute() override { body_(result_); }

  std::function<void(Result&)> body_;
  Result result_{};
};

// The registered message that carries calls to a window; its parameter names a live call.
UINT windowCallMessage();
// Sends `call` to `window` and waits for it up to the limit: true when it ran to its end in time.
bool sendWindowCall(HWND window, const std::shared_ptr<WindowCall>& call);
// For windowCallMessage() on the window's thread: runs the call the parameter names when this
// process made it for this thread and its caller still waits. Any other parameter, from whatever
// process sent it, names nothing and does nothing.
LRESULT runWindowCall(LPARAM id);

// How long a caller waits for a window's thread (UI Automation gives up on a hung window likewise),
// and a shorter one for tests (zero: the usual limit again).
std::chrono::milliseconds windowCallLimit();
void replaceWindowCallLimitForTests(std::chrono::milliseconds limit);

// Runs `body` on `thread`, the thread of `window`: at once when called there, else as a call sent
// to the window. The body may outlive its caller, so it must own what it uses (capture by value)
// and write only into the result it is given; `into` receives that result only when the body
// finished while the caller still waited. False when it did not.
template <typename Result>
bool callOnWindowThread(HWND window, DWORD thread, std::function<void(Result&)> body,
                        Result& into) {
  if (::GetCurrentThreadId() == thread) {
    body(into);
    return true;
  }
  auto call = std::make_shared<WindowCallOf<Result>>(thread, std::move(body));
  if (!sendWindowCall(window, call)) {
    return false;
  }
  into = std::move(call->result());
  return true;
}

}  // namespace tallowin::engine
