#include "app/module_library/hosted_loop.h"

#include <chrono>
#include <optional>

namespace tallowin::app {

HostedLoop::HostedLoop(const TallowinHost& host) : host_(host) {
  inbox()->setWakeHook([this] { host_.wake(host_.context); });
}

HostedLoop::~HostedLoop() {
  stop();
}

void HostedLoop::runDue() {
  if (stopped()) {
    return;
  }
  runReady();
  const std::optional<runtime::TimePoint> due = nextTimerDue();
  // The engine already comes back at the time asked for last, and not before it (the wait is
  // rounded up), by which time the timer due then has run and the next one is another: runs in
  // between, one for each post, ask nothing of it. Each ask is a call to the window system.
  if (due == askedFor_) {
    return;
  }
  askedFor_ = due;
  if (!due) {
    host_.wake_after(host_.context, -1);
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now());
  host_.wake_after(host_.context, std::max<std::int64_t>(wait.count(), 0));
}

}  // namespace tallowin::app
