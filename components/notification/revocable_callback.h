// A callback that callback objects share with their owner and that the owner can take back: the
// platform may hold those objects, and call them from any thread, after the owner is gone.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_REVOCABLE_CALLBACK_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_REVOCABLE_CALLBACK_H

#include <functional>
#include <mutex>
#include <utility>

namespace tallowin::components {

template <class Argument>
class RevocableCallback {
 public:
  using Function = std::function<void(const Argument&)>;

  explicit RevocableCallback(Function function) : function_(std::move(function)) {}

  // Calls the function unless it was revoked; not under the lock, so that it may take its time.
  void operator()(const Argument& argument) {
    Function function;
    {
      const std::lock_guard lock(mutex_);
      function = function_;
    }
    if (function) {
      function(argument);
    }
  }

  // Calls that start afterwards do nothing.
  void Revoke() {
    const std::lock_guard lock(mutex_);
    function_ = nullptr;
  }

 private:
  std::mutex mutex_;
  Function function_;
};

}  // namespace tallowin::components

#endif
