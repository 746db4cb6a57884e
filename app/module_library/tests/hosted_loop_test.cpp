// The module's loop asks the engine to come back only when the time it needs changes: every ask
// is a call to the window system, and a pass runs the loop once for each batch of answers.
#include "app/module_library/hosted_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A host that records every request to come back after a time.
struct RecordingHost {
  std::vector<int64_t> asked;

  TallowinHost functions() {
    TallowinHost host{};
    host.context = this;
    host.wake = [](void*) {};
    host.wake_after = [](void* context, int64_t milliseconds) {
      static_cast<RecordingHost*>(context)->asked.push_back(milliseconds);
    };
    host.schedule_frame = [](void*) {};
    host.send_request = [](void*, uint64_t, const char*, const char*, const char*) {};
    return host;
  }
};

TEST(HostedLoop, AsksTheEngineToComeBackOnlyWhenTheNextTimerChanges) {
  RecordingHost recording;
  const TallowinHost host = recording.functions();
  tallowin::app::HostedLoop loop(host);
  int fired = 0;
  tallowin::runtime::Timer timer = loop.startTimer(30ms, [&] { ++fired; });
  loop.runDue();
  ASSERT_EQ(recording.asked.size(), 1u);
  EXPECT_GE(recording.asked[0], 29);

  // Posts run the loop again and again while the timer waits: nothing more is asked.
  for (int i = 0; i < 5; ++i) {
    loop.post([] {});
    loop.runDue();
  }
  EXPECT_EQ(recording.asked.size(), 1u);

  // An earlier timer is a new time to come back at.
  tallowin::runtime::Timer sooner = loop.startTimer(10ms, [&] { ++fired; });
  loop.runDue();
  ASSERT_EQ(recording.asked.size(), 2u);

  // Once the engine comes back, what was due has run and the next time is asked for.
  std::this_thread::sleep_for(15ms);
  loop.runDue();
  EXPECT_EQ(fired, 1);
  ASSERT_EQ(recording.asked.size(), 3u);
  std::this_thread::sleep_for(20ms);
  loop.runDue();
  EXPECT_EQ(fired, 2);
  // No timer left: the request is withdrawn, once.
  ASSERT_EQ(recording.asked.size(), 4u);
  EXPECT_LT(recording.asked[3], 0);
  loop.runDue();
  EXPECT_EQ(recording.asked.size(), 4u);

  // A timer cancelled before it is due leaves the engine's request to come back for nothing:
  // the run then asks for the timer due next (here, none).
  tallowin::runtime::Timer cancelled = loop.startTimer(1h, [&] { ++fired; });
  loop.runDue();
  ASSERT_EQ(recording.asked.size(), 5u);
  cancelled.cancel();
  loop.runDue();
  ASSERT_EQ(recording.asked.size(), 6u);
  EXPECT_LT(recording.asked[5], 0);
  loop.shutDown();
}

}  // namespace
