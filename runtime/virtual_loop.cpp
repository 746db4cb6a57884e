#include "runtime/virtual_loop.h"

namespace tallowin::runtime {

VirtualLoop::~VirtualLoop() {
  stop();
}

void VirtualLoop::runUntilIdle() {
  runReady();
}

void VirtualLoop::advance(Duration span) {
  const TimePoint target = now_ + span;
  runReady();
  while (auto due = nextTimerDue()) {
    if (*due > target) {
      break;
    }
    now_ = std::max(now_, *due);
    runReady();
  }
  now_ = target;
  runReady();
}

}  // namespace tallowin::runtime
