#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace tallowin::app {

// Tries to take a lock that another process may hold until `attempt` answers true or `limit` has
// passed; between tries it sleeps, a little longer each time (1 ms up to 50 ms), so a lock let go
// soon is taken soon and a long wait costs little. `attempt` answers false while the lock is
// held elsewhere and throws on any other failure. Returns whether the lock was taken. Runs on a
// worker thread: the sleeping never holds up the program's loop.
template <typename Attempt>
bool retryUntilLocked(std::chrono::milliseconds limit, Attempt attempt) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  std::chrono::milliseconds pause{1};
  for (;;) {
    if (attempt()) {
      return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= giveUp) {
      return false;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, giveUp - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace tallowin::app
