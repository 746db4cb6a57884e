/*
 * Steps virtual time from one due timer to the next, so each callback sees its own due time.
 */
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
    // A timer already overdue must not turn the clock back.
    setNow(std::max(now_, *due));
    runReady();
  }
  setNow(target);
  runReady();
}

}  // namespace tallowin::runtime
