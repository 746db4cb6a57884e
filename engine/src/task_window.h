#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/src/unique_handles.h"

namespace tallowin::engine {

// Work handed to the window's thread from anywhere. Shared with whoever may post after the window
// is gone: once closed, posts are refused and dropped.
class Mailbox {
 public:
  using Work = std::function<void()>;

  explicit Mailbox(HWND window) : window_(window) {}
  // Queues work for the window's thread; false once closed. Any thread.
  bool post(Work work);
  // Runs what is queued. The window's thread.
  void drain();
  // Refuses further posts and drops what is queued.
  void close();

  static constexpr UINT kDrainMessage = WM_APP + 1;

 private:
  std::mutex mutex_;
  std::deque<Work> queue_;
  HWND window_;
  bool closed_ = false;
  bool signalled_ = false;
};

// The engine's event loop on the creating thread: a message-only window that receives posted
// work and one timer. The host's message loop drives it like any other window.
class TaskWindow {
 public:
  TaskWindow();
  ~TaskWindow();
  TaskWindow(const TaskWindow&) = delete;
  TaskWindow& operator=(const TaskWindow&) = delete;

  std::shared_ptr<Mailbox> mailbox() const { return mailbox_; }
  bool post(Mailbox::Work work) { return mailbox_->post(std::move(work)); }

  // Calls `onDue` once, `delay` from now, on the window's thread; replaces an earlier request.
  // Delays beyond what one Windows timer can hold are waited out in steps.
  void callAfter(std::chrono::milliseconds delay, std::function<void()> onDue);
  void cancelCall();

  HWND window() const { return window_.get(); }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void armTimer();
  void onTimer();

  UniqueWindow window_;
  std::shared_ptr<Mailbox> mailbox_;
  std::function<void()> onDue_;
  std::chrono::steady_clock::time_point due_{};
  bool timerArmed_ = false;
};

}  // namespace tallowin::engine
