/*
 * Runs queued work and one delayed call on the thread that created a message-only window. post may
 * be called from other threads: it queues the work and posts a drain message, which the window
 * procedure answers by running the queue. The mailbox is shared, so holders can outlive the
 * window; after close their posts are refused.
 */
#include "engine/src/task_window.h"

#include <algorithm>
#include <stdexcept>

#include "engine/src/engine_module.h"

namespace tallowin::engine {

namespace {

constexpr wchar_t kClassName[] = L"TallowinEngineTasks";
constexpr UINT_PTR kTimerId = 1;

}  // namespace

bool Mailbox::post(Work work) {
  std::lock_guard lock(mutex_);
  if (closed_) {
    return false;
  }
  queue_.push_back(std::move(work));
  // One message carries everything queued until it is handled.
  if (!signalled_) {
    // If posting fails the flag stays false, so the next post tries again.
    signalled_ = ::PostMessageW(window_, kDrainMessage, 0, 0) != FALSE;
  }
  return true;
}

void Mailbox::drain() {
  std::size_t count;
  {
    std::lock_guard lock(mutex_);
    // Cleared before the work runs, so that work posted meanwhile sends a new message. The count
    // is fixed here too: if three items are queued and the first posts another, three run now and
    // the fourth waits, letting other messages through.
    signalled_ = false;
    count = queue_.size();
  }
  // One at a time: work may end the engine, after which nothing queued may run.
  for (; count > 0; --count) {
    Work item;
    {
      std::lock_guard lock(mutex_);
      if (closed_ || queue_.empty()) {
        return;
      }
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    if (item) {
      // Runs without the lock, because the work may itself post or close, and the mutex is not
      // recursive.
      item();
    }
  }
}

void Mailbox::close() {
  // Declared outside the locked block so that the dropped work is destroyed after the mutex is
  // released; its destructors may run code that posts.
  std::deque<Work> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
  }
}

TaskWindow::TaskWindow() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &TaskWindow::procedure;
  windowClass.hInstance = engineModule();
  windowClass.lpszClassName = kClassName;
  // Registering twice (a second engine) fails harmlessly; creating the window tells.
  ::RegisterClassExW(&windowClass);
  window_.reset(::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  engineModule(), this));
  if (!window_) {
    throw std::runtime_error("cannot create the engine's task window");
  }
  mailbox_ = std::make_shared<Mailbox>(window_.get());
}

TaskWindow::~TaskWindow() {
  // Closing comes first so nothing more is queued for a dying window. Clearing the user data then
  // sends messages that arrive during destruction to the default handling instead of this object.
  mailbox_->close();
  cancelCall();
  ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  window_.reset();
}

// There is a single slot: a new call replaces the pending one and its due time.
void TaskWindow::callAfter(std::chrono::milliseconds delay, std::function<void()> onDue) {
  onDue_ = std::move(onDue);
  due_ = std::chrono::steady_clock::now() + std::max(delay, std::chrono::milliseconds(0));
  armTimer();
}

void TaskWindow::cancelCall() {
  if (timerArmed_) {
    ::KillTimer(window_.get(), kTimerId);
    timerArmed_ = false;
  }
  onDue_ = nullptr;
}

void TaskWindow::armTimer() {
  using namespace std::chrono;
  const auto left = duration_cast<milliseconds>(due_ - steady_clock::now()).count();
  // A Windows timer holds at most USER_TIMER_MAXIMUM; longer waits re-arm when it fires.
  const auto step = std::clamp<long long>(left, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  timerArmed_ = ::SetTimer(window_.get(), kTimerId, static_cast<UINT>(step), nullptr) != 0;
}

void TaskWindow::onTimer() {
  if (std::chrono::steady_clock::now() < due_) {
    armTimer();
    return;
  }
  ::KillTimer(window_.get(), kTimerId);
  timerArmed_ = false;
  // The slot is emptied before the call, so the callback may schedule the next one, and the local
  // copy survives if the callback destroys this object.
  if (auto onDue = std::exchange(onDue_, nullptr)) {
    onDue();
  }
}

LRESULT CALLBACK TaskWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TaskWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self) {
    if (message == Mailbox::kDrainMessage) {
      // Keeps the mailbox alive while its work runs, even if that work ends the engine.
      const std::shared_ptr<Mailbox> mailbox = self->mailbox_;
      mailbox->drain();
      return 0;
    }
    if (message == WM_TIMER && wparam == kTimerId) {
      self->onTimer();
      return 0;
    }
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace tallowin::engine
