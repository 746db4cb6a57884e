#pragma once

#include <optional>

#include "runtime/loop.h"
#include "tallowin/module_api.h"

namespace tallowin::app {

// The module's loop when the engine hosts it: the engine's message loop runs it on the window's
// thread. Posts from any thread wake the engine; after each run the engine is asked to come back
// when the next timer is due, so an idle module costs nothing between timers.
class HostedLoop final : public runtime::Loop {
 public:
  explicit HostedLoop(const TallowinHost& host);
  ~HostedLoop() override;

  runtime::TimePoint now() const override { return runtime::Clock::now(); }

  // Runs what is due now; called by the engine.
  void runDue();
  // Stops the loop: suspended work unwinds, nothing runs afterwards.
  void shutDown() { stop(); }

 private:
  const TallowinHost& host_;
  // When the engine was last asked to come back; none: not at all.
  std::optional<runtime::TimePoint> askedFor_;
};

}  // namespace tallowin::app
