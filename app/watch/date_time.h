#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tallowin::app {

// A date-time text that does not name a valid date and time.
class DateTimeFormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// An instant with microsecond resolution plus whether it is a UTC or a local value. Two values
// are equal only when both the instant and the flag are equal.
class DateTime {
 public:
  constexpr DateTime(std::int64_t microsecondsSinceEpoch, bool utc)
      : microseconds_(microsecondsSinceEpoch), utc_(utc) {}

  // The current time as a local value with microsecond resolution.
  static DateTime nowLocal();
  // The time the status query answers for a file that is not found: 1970-01-01 00:00:00 UTC.
  static constexpr DateTime notFound() { return DateTime(0, true); }

  constexpr std::int64_t microsecondsSinceEpoch() const { return microseconds_; }
  constexpr bool isUtc() const { return utc_; }

  friend constexpr bool operator==(const DateTime&, const DateTime&) = default;

  // Whether both are local values showing the same local wall-clock time, to the microsecond: what
  // their texts cannot tell apart. Different instants read alike only where the clocks were
  // turned back, in the hour that comes twice.
  bool sameLocalWallClockAs(const DateTime& other) const;

  // "YYYY-MM-DDTHH:MM:SS.mmm", six fraction digits when the microseconds within the millisecond
  // are not zero, "Z" at the end only for a UTC value. A local value is written in the local
  // wall-clock time of its own date.
  std::string toIso8601() const;
  // Reads both forms written by toIso8601: no zone designator gives a local value, "Z" a UTC one.
  // Throws DateTimeFormatError for anything else.
  static DateTime parseIso8601(std::string_view text);

  // Formats with a pattern of the letters yyyy, MM, dd, HH, mm, ss (other characters stand as
  // they are), in the value's own frame: local wall-clock time for a local value, UTC for a UTC
  // value. Used with "yyyy/MM/dd HH:mm:ss" and "HH:mm:ss".
  std::string format(std::string_view pattern) const;

 private:
  std::int64_t microseconds_;
  bool utc_;
};

}  // namespace tallowin::app
