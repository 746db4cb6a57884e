#pragma once

#include <chrono>

namespace tallowin::runtime {

// The loop's monotonic time. A real loop reads the steady clock; the virtual loop moves it by hand.
using Clock = std::chrono::steady_clock;
using Duration = Clock::duration;
using TimePoint = Clock::time_point;

}  // namespace tallowin::runtime
