#pragma once

// A time zone of the test's choosing in place of the machine's, given by its rule so that it is
// the same on every platform and needs no zone database: natively as a TZ rule, on Windows as the
// zone information Windows itself keeps (Wine cannot change its zone while a program runs).

#ifdef _WIN32
#include <windows.h>

#include "app/platform/win32/local_time_win32.h"
#else
#include <cstdlib>
#include <optional>
#include <string>
#endif

#include "app/watch/local_time.h"

namespace tallowin::app::testing {

// A moment of a year at which the clocks change: the week's day of a month's week (5 = the last)
// at a wall-clock hour, as both the TZ rule "Mm.w.d/h" and Windows' SYSTEMTIME rule name it.
struct ClockChange {
  int month;
  int week;
  int dayOfWeek;  // 0 = Sunday
  int hour;
};

struct TestZone {
  const char* tzRule;          // POSIX TZ form
  int standardOffsetMinutes;   // east of UTC
  int daylightOffsetMinutes;   // east of UTC, while daylight saving is on
  ClockChange daylightStarts;  // in standard time
  ClockChange daylightEnds;    // in daylight time
  bool hasDaylightSaving;
};

// UTC+1, and UTC+2 from the last Sunday of March 02:00 to the last Sunday of October 03:00: the
// hour from 02:00 to 03:00 of that October Sunday comes twice.
inline constexpr TestZone kCentralEurope{
    "CET-1CEST,M3.5.0,M10.5.0/3", 60, 120, {3, 5, 0, 2}, {10, 5, 0, 3}, true};
// UTC-5, and UTC-4 from the second Sunday of March to the first Sunday of November, both 02:00.
inline constexpr TestZone kUsEastern{
    "EST5EDT,M3.2.0,M11.1.0", -300, -240, {3, 2, 0, 2}, {11, 1, 0, 2}, true};
// UTC+9 all year.
inline constexpr TestZone kJapan{"JST-9", 540, 540, {}, {}, false};

// Puts `zone` in place of the machine's zone (null: the machine's own again) without announcing
// it, as a change in Windows' settings does before its message arrives: it counts from the next
// localTimeZoneChanged() (natively the C library may take it up sooner).
inline void replaceZoneQuietly(const TestZone* zone);

#ifdef _WIN32
namespace detail {
inline DYNAMIC_TIME_ZONE_INFORMATION replacedZone{};

inline SYSTEMTIME ruleTime(const ClockChange& change) {
  SYSTEMTIME time{};
  time.wMonth = static_cast<WORD>(change.month);
  time.wDay = static_cast<WORD>(change.week);
  time.wDayOfWeek = static_cast<WORD>(change.dayOfWeek);
  time.wHour = static_cast<WORD>(change.hour);
  return time;
}

inline DWORD WINAPI readReplacedZone(PDYNAMIC_TIME_ZONE_INFORMATION zone) {
  *zone = replacedZone;
  return replacedZone.DaylightDate.wMonth != 0 ? TIME_ZONE_ID_STANDARD : TIME_ZONE_ID_UNKNOWN;
}
}  // namespace detail

inline void replaceZoneQuietly(const TestZone* zone) {
  if (zone == nullptr) {
    replaceTimeZoneSourceForTests(nullptr);
    return;
  }
  // No key name: Windows has no yearly rules for it, so the zone's own rule holds every year.
  DYNAMIC_TIME_ZONE_INFORMATION info{};
  info.Bias = -zone->standardOffsetMinutes;
  if (zone->hasDaylightSaving) {
    info.StandardDate = detail::ruleTime(zone->daylightEnds);
    info.DaylightDate = detail::ruleTime(zone->daylightStarts);
    info.DaylightBias = zone->standardOffsetMinutes - zone->daylightOffsetMinutes;
  }
  detail::replacedZone = info;
  replaceTimeZoneSourceForTests(&detail::readReplacedZone);
}
#else
namespace detail {
inline std::optional<std::string> machineTz;
inline bool replaced = false;
}  // namespace detail

inline void replaceZoneQuietly(const TestZone* zone) {
  if (zone != nullptr) {
    if (!detail::replaced) {
      const char* previous = std::getenv("TZ");
      detail::machineTz = previous ? std::optional<std::string>(previous) : std::nullopt;
      detail::replaced = true;
    }
    setenv("TZ", zone->tzRule, 1);
    return;
  }
  if (detail::replaced) {
    if (detail::machineTz) {
      setenv("TZ", detail::machineTz->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    detail::replaced = false;
  }
}
#endif

// `zone` in place of the machine's, announced as Windows announces a change, for the life of the
// object; then the machine's zone again, announced too.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const TestZone& zone) {
    replaceZoneQuietly(&zone);
    localTimeZoneChanged();
  }
  ~ScopedTimeZone() {
    replaceZoneQuietly(nullptr);
    localTimeZoneChanged();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  // Another zone in place, announced.
  void change(const TestZone& zone) {
    replaceZoneQuietly(&zone);
    localTimeZoneChanged();
  }
};

}  // namespace tallowin::app::testing
