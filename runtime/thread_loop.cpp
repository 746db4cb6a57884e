/*
 * Alternates between running ready work and sleeping until a post or the next timer; quit() is
 * itself a post, so it keeps its place in the queue.
 */
#include "runtime/thread_loop.h"

namespace tallowin::runtime {

ThreadLoop::~ThreadLoop() {
  stop();
}

void ThreadLoop::run() {
  quitting_ = false;
  while (!quitting_ && !stopped()) {
    runReady();
    if (quitting_) {
      break;
    }
    inbox()->waitForPost(nextTimerDue());
  }
}

void ThreadLoop::quit() {
  post([this] { quitting_ = true; });
}

}  // namespace tallowin::runtime
