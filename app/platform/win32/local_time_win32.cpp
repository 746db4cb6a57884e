// Local time on Windows through the system's own time-zone rules: the zone chosen in Windows'
// settings and its rule for each year, as the registry keeps them. The C runtime's localtime and
// mktime are not used: they read a TZ variable in their own syntax (TZ=Asia/Tokyo, as a Unix-like
// shell sets it, reads as UTC), keep one daylight-saving rule for the whole process and refuse
// dates before 1970.

#include "app/platform/win32/local_time_win32.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "app/watch/local_time.h"

namespace tallowin::app {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

// The years SYSTEMTIME can hold.
constexpr std::int64_t kFirstSystemYear = 1601;
constexpr std::int64_t kLastSystemYear = 30827;

std::atomic<TimeZoneSource> zoneSource{&::GetDynamicTimeZoneInformation};

// Bumped each time the system announces a change of time or zone.
std::atomic<std::uint64_t> zoneGeneration{1};

// The machine's time zone, and its rule for each year asked for, each read once until the next
// announced change: a conversion runs for every record at the end of every check pass, and each
// rule comes from the registry.
class ZoneRules {
 public:
  // The zone's rule for a year SYSTEMTIME can hold.
  TIME_ZONE_INFORMATION forYear(int year) {
    const std::lock_guard lock(mutex_);
    load();
    if (const auto found = years_.find(year); found != years_.end()) {
      return found->second;
    }
    TIME_ZONE_INFORMATION rule{};
    // With automatic daylight saving switched off in Windows' settings the zone's own fields
    // already say so; the per-year rules would bring it back.
    if (zone_.DynamicDaylightTimeDisabled ||
        !::GetTimeZoneInformationForYear(static_cast<USHORT>(year), &zone_, &rule)) {
      rule = currentRule();
    }
    if (years_.size() >= kMaxYears) {
      years_.clear();
    }
    years_.emplace(year, rule);
    return rule;
  }

  // Offset of the zone's standard time from UTC, in seconds.
  std::int64_t standardOffset() {
    const std::lock_guard lock(mutex_);
    load();
    return -static_cast<std::int64_t>(zone_.Bias + zone_.StandardBias) * 60;
  }

 private:
  // Far more years than a run converts; a bound all the same.
  static constexpr std::size_t kMaxYears = 512;

  // Reads the zone on first use and again after each announced change, when the yearly rules of
  // the zone read before are dropped too.
  void load() {
    const std::uint64_t generation = zoneGeneration.load();
    if (loadedGeneration_ == generation) {
      return;
    }
    loadedGeneration_ = generation;
    years_.clear();
    if (zoneSource.load()(&zone_) == TIME_ZONE_ID_INVALID) {
      zone_ = DYNAMIC_TIME_ZONE_INFORMATION{};  // UTC, without daylight saving
    }
  }

  // The zone's rule as the zone itself states it, for years the registry cannot answer.
  TIME_ZONE_INFORMATION currentRule() const {
    TIME_ZONE_INFORMATION rule{};
    rule.Bias = zone_.Bias;
    std::copy(std::begin(zone_.StandardName), std::end(zone_.StandardName), rule.StandardName);
    rule.StandardDate = zone_.StandardDate;
    rule.StandardBias = zone_.StandardBias;
    std::copy(std::begin(zone_.DaylightName), std::end(zone_.DaylightName), rule.DaylightName);
    rule.DaylightDate = zone_.DaylightDate;
    rule.DaylightBias = zone_.DaylightBias;
    return rule;
  }

  std::mutex mutex_;
  std::uint64_t loadedGeneration_ = 0;  // none read yet
  DYNAMIC_TIME_ZONE_INFORMATION zone_{};
  std::unordered_map<int, TIME_ZONE_INFORMATION> years_;
};

ZoneRules& zoneRules() {
  static ZoneRules rules;
  return rules;
}

SYSTEMTIME systemTimeFromCivil(const CivilTime& c) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(c.year);
  st.wMonth = static_cast<WORD>(c.month);
  st.wDay = static_cast<WORD>(c.day);
  st.wHour = static_cast<WORD>(c.hour);
  st.wMinute = static_cast<WORD>(c.minute);
  st.wSecond = static_cast<WORD>(c.second);
  return st;
}

CivilTime civilFromSystemTime(const SYSTEMTIME& st) {
  return CivilTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

// Offset of local time from UTC at an instant, in seconds.
std::int64_t offsetAt(std::int64_t seconds) {
  return secondsFromCivil(localCivilFromSeconds(seconds)) - seconds;
}

}  // namespace

// Each instant takes the rule of its own (UTC) year, whatever the year. Instants within a day of
// the ends of SYSTEMTIME's years, where the local date might fall outside them, take the zone's
// standard offset instead.
CivilTime localCivilFromSeconds(std::int64_t seconds) {
  static const std::int64_t kFirst = secondsFromCivil({kFirstSystemYear, 1, 2, 0, 0, 0});
  static const std::int64_t kEnd = secondsFromCivil({kLastSystemYear, 12, 31, 0, 0, 0});
  if (seconds >= kFirst && seconds < kEnd) {
    const CivilTime utc = civilFromSeconds(seconds);
    const TIME_ZONE_INFORMATION rule = zoneRules().forYear(static_cast<int>(utc.year));
    const SYSTEMTIME utcTime = systemTimeFromCivil(utc);
    SYSTEMTIME localTime{};
    if (::SystemTimeToTzSpecificLocalTime(&rule, &utcTime, &localTime)) {
      return civilFromSystemTime(localTime);
    }
  }
  return civilFromSeconds(seconds + zoneRules().standardOffset());
}

// Found by trying the offsets in force a day before and a day after the wall-clock time. A time
// the clock passed twice (clocks turned back) takes the earlier instant, the one before the
// change; a time the clock skipped takes the offset from before the change, so it lands as far
// after the change as it names after the skipped start (02:30 in a gap from 02:00 to 03:00 reads
// as 03:30).
std::int64_t secondsFromLocalCivil(const CivilTime& c) {
  const std::int64_t wall = secondsFromCivil(c);
  const std::int64_t before = offsetAt(wall - kSecondsPerDay);
  const std::int64_t after = offsetAt(wall + kSecondsPerDay);
  // The larger offset gives the earlier instant.
  for (const std::int64_t offset : {std::max(before, after), std::min(before, after)}) {
    if (offsetAt(wall - offset) == offset) {
      return wall - offset;
    }
  }
  return wall - before;
}

void localTimeZoneChanged() {
  ++zoneGeneration;
}

std::uint64_t localTimeZoneChanges() {
  return zoneGeneration.load() - 1;
}

void replaceTimeZoneSourceForTests(TimeZoneSource source) {
  zoneSource = source != nullptr ? source : &::GetDynamicTimeZoneInformation;
}

}  // namespace tallowin::app
