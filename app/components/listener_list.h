#pragma once

#include <algorithm>
#include <vector>

namespace tallowin::app {

// Listeners held by pointer, each at most once, in the order they were added.
template <typename Listener>
class ListenerList {
 public:
  void add(Listener* listener) {
    if (!contains(listener)) {
      listeners_.push_back(listener);
    }
  }

  void remove(Listener* listener) { std::erase(listeners_, listener); }

  // Calls `notify` for each listener registered now. A listener may add or remove listeners,
  // itself included, from the call: one removed before its turn is skipped (it may be gone), one
  // added waits for the next event.
  template <typename Notify>
  void notifyEach(Notify notify) const {
    const std::vector<Listener*> registered = listeners_;
    for (Listener* listener : registered) {
      if (contains(listener)) {
        notify(*listener);
      }
    }
  }

 private:
  bool contains(Listener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
  }

  std::vector<Listener*> listeners_;
};

}  // namespace tallowin::app
