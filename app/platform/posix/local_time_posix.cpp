// Local time through the C library: localtime_r and mktime, which follow TZ and the system's zone
// database.

#include <atomic>
#include <ctime>
#include <optional>

#include "app/watch/local_time.h"

namespace tallowin::app {
namespace {

std::optional<std::tm> localTm(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  if (static_cast<std::int64_t>(t) != seconds) {
    return std::nullopt;
  }
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) {
    return std::nullopt;
  }
  return tm;
}

CivilTime civilFromTm(const std::tm& tm) {
  return CivilTime{
      tm.tm_year + std::int64_t{1900}, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Offset of local time from UTC, in seconds, on 1970-01-01. The fallback for instants the C
// library will not convert (years that do not fit its fields), so such local values are taken at
// the zone's 1970 offset, without daylight saving. Noon UTC is used so the local date is still
// 1970-01-01 in every usual zone and the conversion succeeds.
std::int64_t fallbackUtcOffset() {
  constexpr std::int64_t kNoon = 12 * 3600;
  const std::optional<std::tm> tm = localTm(kNoon);
  return tm ? secondsFromCivil(civilFromTm(*tm)) - kNoon : 0;
}

}  // namespace

CivilTime localCivilFromSeconds(std::int64_t seconds) {
  if (const std::optional<std::tm> tm = localTm(seconds)) {
    return civilFromTm(*tm);
  }
  return civilFromSeconds(seconds + fallbackUtcOffset());
}

// The daylight-saving rule of that date, and the reading of a time the clock passed twice or
// skipped, are chosen by the C library's mktime.
std::int64_t secondsFromLocalCivil(const CivilTime& c) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(c.year - 1900);
  tm.tm_mon = c.month - 1;
  tm.tm_mday = c.day;
  tm.tm_hour = c.hour;
  tm.tm_min = c.minute;
  tm.tm_sec = c.second;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t != static_cast<std::time_t>(-1)) {
    return static_cast<std::int64_t>(t);
  }
  // -1 is also a real instant (1969-12-31 23:59:59 UTC): accept it when it reads back as asked.
  if (const std::optional<std::tm> back = localTm(-1)) {
    if (civilFromTm(*back) == c) {
      return -1;
    }
  }
  // Same fallback as for writing, so such values still read back to themselves.
  return secondsFromCivil(c) - fallbackUtcOffset();
}

// The C library reads TZ and the zone database again; localtime_r alone would keep what it read
// first.
namespace {
std::atomic<std::uint64_t> zoneChanges{0};
}  // namespace

void localTimeZoneChanged() {
  tzset();
  ++zoneChanges;
}

std::uint64_t localTimeZoneChanges() {
  return zoneChanges.load();
}

}  // namespace tallowin::app
