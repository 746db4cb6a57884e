#pragma once

#include "runtime/loop.h"

namespace tallowin::runtime {

// A real loop on the thread that calls run(): it sleeps until a post arrives or the next timer is
// due. Used natively and in tests; on Windows the engine's message loop drives the module instead.
class ThreadLoop final : public Loop {
 public:
  ThreadLoop() = default;
  ~ThreadLoop() override;

  TimePoint now() const override { return Clock::now(); }

  // Runs until quit() is called.
  void run();
  // Makes run() return once the callbacks posted before this call have run. Safe from any thread.
  void quit();

 private:
  bool quitting_ = false;
};

}  // namespace tallowin::runtime
