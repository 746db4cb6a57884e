/*
 * Hands callbacks from posting threads to the loop, oldest first, with one mutex guarding all
 * shared state.
 */
#include "runtime/inbox.h"

namespace tallowin::runtime {

bool Inbox::post(Callback callback) {
  std::lock_guard lock(mutex_);
  if (closed_) {
    return false;
  }
  queue_.push_back(std::move(callback));
  posted_.notify_one();
  // The hook must not call back into this inbox: mutex_ is held here and is not recursive.
  if (wakeHook_) {
    wakeHook_();
  }
  return true;
}

void Inbox::setWakeHook(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  wakeHook_ = std::move(hook);
}

std::optional<Inbox::Callback> Inbox::take() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) {
    return std::nullopt;
  }
  Callback callback = std::move(queue_.front());
  queue_.pop_front();
  return callback;
}

void Inbox::waitForPost(std::optional<TimePoint> deadline) {
  std::unique_lock lock(mutex_);
  // Catches a post made before the wait began and ignores spurious wakeups.
  auto ready = [this] { return !queue_.empty() || closed_; };
  if (deadline) {
    posted_.wait_until(lock, *deadline, ready);
  } else {
    posted_.wait(lock, ready);
  }
}

void Inbox::close() {
  // Outlives the lock below, so a captured object whose destructor uses this inbox cannot
  // deadlock.
  std::deque<Callback> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    wakeHook_ = nullptr;
    dropped.swap(queue_);
    posted_.notify_all();
  }
}

bool Inbox::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace tallowin::runtime
