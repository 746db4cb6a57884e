#include "app/module_library/hosted_loop.h"

#include <chrono>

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
  if (!due) {
    host_.wake_after(host_.context, -1);
    return;
  }
  // Rounded up, so the engine never comes back before the timer is due.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - now());
  host_.wake_after(host_.context, std::max<std::int64_t>(wait.count(), 0));
}

}  // namespace tallowin::app
