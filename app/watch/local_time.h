#pragma once

// Wall-clock fields and the conversions between instants and the machine's local time. The
// calendar arithmetic is shared (date_time.cpp); the local-time rules come from the platform:
// Windows' own time-zone rules there (local_time_win32.cpp), the C library's elsewhere
// (local_time_posix.cpp).

#include <cstdint>

namespace tallowin::app {

// Broken-down wall-clock fields of a proleptic Gregorian date.
struct CivilTime {
  std::int64_t year;
  int month;  // 1-12
  int day;    // 1-31
  int hour;
  int minute;
  int second;

  friend constexpr bool operator==(const CivilTime&, const CivilTime&) = default;
};

// The fields of an instant (whole seconds since 1970-01-01 00:00:00 UTC) read in UTC, and back.
CivilTime civilFromSeconds(std::int64_t seconds);
std::int64_t secondsFromCivil(const CivilTime& civil);

// The fields of an instant in the machine's local time, with the offset of that instant's date.
CivilTime localCivilFromSeconds(std::int64_t seconds);
// The instant of a local wall-clock time. Where the clock was turned back the time names two
// instants, and where it skipped forward none; which one is taken is the platform's choice,
// described at its definition.
std::int64_t secondsFromLocalCivil(const CivilTime& civil);

// The machine's zone, or its rules, may have changed (the system announced a change of time or
// zone): the next conversion reads them anew. Conversions until then keep the zone last read.
void localTimeZoneChanged();
// How many times localTimeZoneChanged has been called: a local time's text made before a change
// may read otherwise after it.
std::uint64_t localTimeZoneChanges();

}  // namespace tallowin::app
