#pragma once

#include <chrono>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <immintrin.h>
#endif

#include "runtime/time.h"

namespace tallowin::runtime {

// How long a thread that runs out of work polls before it sleeps. A check pass hands one status
// query after another between the loop's thread and a worker; polling briefly lets each side pick
// up the next hand-off without the cost of being put to sleep and woken, while an idle program
// still sleeps after a few tens of microseconds.
inline constexpr Duration kSpinBeforeSleep = std::chrono::microseconds(50);

inline void cpuRelax() {
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
  _mm_pause();
#endif
}

// Polls `ready` until it is true or the spin time (capped by `deadline`) is over. Returns whether
// it became true.
template <typename Ready>
bool spinUntil(Ready ready, TimePoint deadline = TimePoint::max()) {
  const TimePoint stop = std::min(deadline, Clock::now() + kSpinBeforeSleep);
  for (int round = 0;; ++round) {
    if (ready()) {
      return true;
    }
    // Reading the clock costs more than a pause: look only now and then.
    if ((round & 63) == 63 && Clock::now() >= stop) {
      return false;
    }
    cpuRelax();
  }
}

}  // namespace tallowin::runtime
