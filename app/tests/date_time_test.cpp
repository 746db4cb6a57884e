#include "app/watch/date_time.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "test_time_zone.h"

namespace tallowin::app {

// Failures show the value, not its bytes. Here, for lookup by argument type to find it.
void PrintTo(const DateTime& value, std::ostream* out) {
  *out << value.toIso8601() << " (" << (value.isUtc() ? "UTC" : "local") << ", "
       << value.microsecondsSinceEpoch() << " us)";
}

namespace {

constexpr std::int64_t kSecond = 1'000'000;

// Sets the TZ variable for the life of the object and puts the previous setting back afterwards.
class ScopedTzVariable {
 public:
  explicit ScopedTzVariable(const char* value) {
    if (const char* previous = std::getenv("TZ")) {
      previous_ = previous;
    }
    set(value);
  }
  ~ScopedTzVariable() { set(previous_ ? previous_->c_str() : nullptr); }
  ScopedTzVariable(const ScopedTzVariable&) = delete;
  ScopedTzVariable& operator=(const ScopedTzVariable&) = delete;

 private:
  static void set(const char* value) {
#ifdef _WIN32
    _putenv_s("TZ", value != nullptr ? value : "");  // an empty value removes the variable
    _tzset();
#else
    if (value != nullptr) {
      setenv("TZ", value, 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
#endif
  }

  std::optional<std::string> previous_;
};

// The tests of local values expect Central European time. Natively the whole test program runs
// with TZ set to it. On Windows local time follows the system's zone, not TZ: the Windows build
// runs this program under Wine with TZ=Europe/Berlin in Wine's own environment, which Wine turns
// into Windows' Central European zone (and which the C runtime would misread as UTC).
#ifndef _WIN32
class CentralEuropeanTimeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { zone_.emplace("Europe/Berlin"); }
  void TearDown() override { zone_.reset(); }

 private:
  std::optional<ScopedTzVariable> zone_;
};

[[maybe_unused]] ::testing::Environment* const centralEuropeanTime =
    ::testing::AddGlobalTestEnvironment(new CentralEuropeanTimeEnvironment);
#endif

struct TextCase {
  std::string text;
  std::int64_t micros;
};

TEST(DateTimeTest, UtcValuesReadAndWriteTheirText) {
  const std::vector<TextCase> cases = {
      {"1970-01-01T00:00:00.000Z", 0},
      {"2024-05-01T09:30:15.123Z", 1714555815 * kSecond + 123'000},
      {"2024-05-01T09:30:15.123456Z", 1714555815 * kSecond + 123'456},
      {"2024-05-01T09:30:15.000001Z", 1714555815 * kSecond + 1},
      {"2024-02-29T12:00:00.000Z", 1709208000 * kSecond},
      {"2000-02-29T23:59:59.999Z", 951868799 * kSecond + 999'000},
      // Before 1970 the instant is negative; the fraction still counts forward from the second.
      {"1969-12-31T23:59:59.999999Z", -1},
      {"1969-12-31T23:59:59.000Z", -kSecond},
      {"1900-03-01T00:00:00.000Z", -2203891200 * kSecond},
      {"0001-01-01T00:00:00.000Z", -62135596800 * kSecond},
      {"9999-12-31T23:59:59.999999Z", 253402300799 * kSecond + 999'999},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DateTime(c.micros, true).toIso8601(), c.text);
    EXPECT_EQ(DateTime::parseIso8601(c.text), DateTime(c.micros, true));
  }
}

TEST(DateTimeTest, NotFoundTimeIsTheUtcEpoch) {
  EXPECT_EQ(DateTime::notFound().toIso8601(), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(DateTime::parseIso8601("1970-01-01T00:00:00.000Z"), DateTime::notFound());
  // The same instant as a local value is a different date-time.
  EXPECT_NE(DateTime::notFound(), DateTime(0, false));
}

TEST(DateTimeTest, LocalValuesUseTheOffsetOfTheirOwnDate) {
  const std::vector<TextCase> cases = {
      // Summer: UTC+2.
      {"2024-07-15T12:00:00.000", 1721037600 * kSecond},
      {"2024-07-15T12:00:00.123456", 1721037600 * kSecond + 123'456},
      // Winter: UTC+1.
      {"2024-01-15T12:00:00.000", 1705316400 * kSecond},
      {"2024-01-15T12:00:00.000001", 1705316400 * kSecond + 1},
      // Around and before 1970, where some C runtimes will not convert local times.
      {"1970-01-01T01:00:00.000", 0},
      {"1970-01-01T00:59:59.000", -kSecond},
      {"1969-12-31T23:30:00.500", -5400 * kSecond + 500'000},
      {"1960-01-15T12:00:00.000", -314370000 * kSecond},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DateTime(c.micros, false).toIso8601(), c.text);
    EXPECT_EQ(DateTime::parseIso8601(c.text), DateTime(c.micros, false));
  }

  // One instant each in summer and winter: the local text is ahead of the UTC text by the
  // offset of that date.
  const DateTime summer = DateTime::parseIso8601("2024-07-15T10:00:00.000Z");
  const DateTime winter = DateTime::parseIso8601("2024-01-15T10:00:00.000Z");
  EXPECT_EQ(DateTime(summer.microsecondsSinceEpoch(), false).toIso8601(),
            "2024-07-15T12:00:00.000");
  EXPECT_EQ(DateTime(winter.microsecondsSinceEpoch(), false).toIso8601(),
            "2024-01-15T11:00:00.000");
}

// A zone changed in Windows' settings while the program runs: once the change is announced, local
// values are written, read and shown in the new zone, each date with that zone's own rule.
TEST(DateTimeTest, AnAnnouncedChangeOfZoneIsTakenAtTheNextConversion) {
  const std::int64_t summer = 1721037600 * kSecond;  // 2024-07-15T10:00:00Z
  const std::int64_t winter = 1705316400 * kSecond;  // 2024-01-15T11:00:00Z
  struct Case {
    const testing::TestZone* zone;
    const char* summerText;
    const char* winterText;
    const char* summerShown;
  };
  const Case cases[] = {
      {&testing::kCentralEurope, "2024-07-15T12:00:00.000", "2024-01-15T12:00:00.000",
       "2024/07/15 12:00:00"},
      {&testing::kUsEastern, "2024-07-15T06:00:00.000", "2024-01-15T06:00:00.000",
       "2024/07/15 06:00:00"},
      {&testing::kJapan, "2024-07-15T19:00:00.000", "2024-01-15T20:00:00.000",
       "2024/07/15 19:00:00"},
      {&testing::kCentralEurope, "2024-07-15T12:00:00.000", "2024-01-15T12:00:00.000",
       "2024/07/15 12:00:00"},
  };
  testing::ScopedTimeZone zone(*cases[0].zone);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone->tzRule);
    zone.change(*c.zone);
    EXPECT_EQ(DateTime(summer, false).toIso8601(), c.summerText);
    EXPECT_EQ(DateTime(winter, false).toIso8601(), c.winterText);
    EXPECT_EQ(DateTime::parseIso8601(c.summerText), DateTime(summer, false));
    EXPECT_EQ(DateTime::parseIso8601(c.winterText), DateTime(winter, false));
    EXPECT_EQ(DateTime(summer, false).format("yyyy/MM/dd HH:mm:ss"), c.summerShown);
    // UTC values have no zone.
    EXPECT_EQ(DateTime(summer, true).toIso8601(), "2024-07-15T10:00:00.000Z");
  }
}

TEST(DateTimeTest, LocalAndUtcTextsOfOneWallClockTimeAreDifferentValues) {
  const DateTime local = DateTime::parseIso8601("2024-05-01T09:30:15.123");
  const DateTime utc = DateTime::parseIso8601("2024-05-01T09:30:15.123Z");
  EXPECT_FALSE(local.isUtc());
  EXPECT_TRUE(utc.isUtc());
  EXPECT_EQ(utc.microsecondsSinceEpoch() - local.microsecondsSinceEpoch(), 2 * 3600 * kSecond);
}

TEST(DateTimeTest, RejectsTextsThatAreNotADateTime) {
  const std::vector<std::string> texts = {
      "",
      "Z",
      "2024-05-01",
      "2024-05-01T09:30:15",
      "2024-05-01T09:30:15Z",
      "2024-05-01T09:30:15.1",
      "2024-05-01T09:30:15.12",
      "2024-05-01T09:30:15.1234",
      "2024-05-01T09:30:15.1234567",
      "2024-05-01T09:30:15.123+02:00",
      "2024-05-01T09:30:15.123z",
      "2024-05-01T09:30:15.123ZZ",
      " 2024-05-01T09:30:15.123",
      "2024-05-01T09:30:15.123 ",
      "2024-05-01 09:30:15.123",
      "2024/05/01T09:30:15.123",
      "2024-05-01T09-30-15.123",
      "2024-05-01T09:30:15,123",
      "+024-05-01T09:30:15.123",
      "2024-5-01T09:30:15.123Z",
      "2024-05-01T09:30:1a.123",
      "2024-00-01T00:00:00.000",
      "2024-13-01T00:00:00.000",
      "2024-01-00T00:00:00.000",
      "2024-01-32T00:00:00.000",
      "2024-04-31T00:00:00.000",
      "2023-02-29T00:00:00.000",
      "1900-02-29T00:00:00.000Z",
      "2024-02-30T00:00:00.000",
      "2024-05-01T24:00:00.000",
      "2024-05-01T09:60:00.000",
      "2024-05-01T09:30:60.000",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_THROW(DateTime::parseIso8601(text), DateTimeFormatError);
  }
}

TEST(DateTimeTest, FormatsPatternsInTheValuesOwnFrame) {
  struct Case {
    DateTime value;
    std::string pattern;
    std::string expected;
  };
  const std::int64_t instant = 1714555815 * kSecond + 123'456;  // 2024-05-01T09:30:15.123456Z
  const std::vector<Case> cases = {
      {DateTime(instant, true), "yyyy/MM/dd HH:mm:ss", "2024/05/01 09:30:15"},
      {DateTime(instant, true), "HH:mm:ss", "09:30:15"},
      {DateTime(instant, false), "yyyy/MM/dd HH:mm:ss", "2024/05/01 11:30:15"},
      {DateTime(instant, false), "HH:mm:ss", "11:30:15"},
      {DateTime(instant, true), "dd.MM.yyyy, at HH h", "01.05.2024, at 09 h"},
      {DateTime(instant, true), "", ""},
      // Only the full tokens count; leftover letters stand as they are.
      {DateTime(instant, true), "yyyyy M d", "2024y M d"},
      {DateTime(-1, true), "yyyy/MM/dd HH:mm:ss", "1969/12/31 23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(c.value.format(c.pattern), c.expected);
  }
}

TEST(DateTimeTest, NowIsALocalValueOfTheSystemClock) {
  using std::chrono::duration_cast;
  using std::chrono::microseconds;
  using std::chrono::system_clock;
  const auto before = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  const DateTime now = DateTime::nowLocal();
  const auto after = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  EXPECT_FALSE(now.isUtc());
  EXPECT_GE(now.microsecondsSinceEpoch(), before);
  EXPECT_LE(now.microsecondsSinceEpoch(), after);
}

#ifdef _WIN32
constexpr std::int64_t kFileTimeEpoch = 11'644'473'600;  // seconds from 1601 to 1970
constexpr std::int64_t kTicksPerSecond = 10'000'000;

// The local wall-clock time of an instant as Windows itself reads it: the machine's zone with its
// rule for the instant's year, asked of the system anew for each call.
SYSTEMTIME windowsLocalTime(std::int64_t seconds) {
  ULARGE_INTEGER ticks{};
  ticks.QuadPart = static_cast<ULONGLONG>((seconds + kFileTimeEpoch) * kTicksPerSecond);
  FILETIME fileTime{};
  fileTime.dwLowDateTime = ticks.LowPart;
  fileTime.dwHighDateTime = ticks.HighPart;
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  TIME_ZONE_INFORMATION rule{};
  EXPECT_TRUE(FileTimeToSystemTime(&fileTime, &utc));
  // A zone Windows keeps no yearly rules for (one it knows by its offsets alone) has just its own.
  if (!GetTimeZoneInformationForYear(utc.wYear, nullptr, &rule)) {
    EXPECT_NE(GetTimeZoneInformation(&rule), TIME_ZONE_ID_INVALID);
  }
  EXPECT_TRUE(SystemTimeToTzSpecificLocalTime(&rule, &utc, &local));
  return local;
}

// Offset of Windows' local time from UTC at an instant, in seconds.
std::int64_t windowsOffset(std::int64_t seconds) {
  const SYSTEMTIME local = windowsLocalTime(seconds);
  FILETIME fileTime{};
  EXPECT_TRUE(SystemTimeToFileTime(&local, &fileTime));
  ULARGE_INTEGER ticks{};
  ticks.LowPart = fileTime.dwLowDateTime;
  ticks.HighPart = fileTime.dwHighDateTime;
  return static_cast<std::int64_t>(ticks.QuadPart) / kTicksPerSecond - kFileTimeEpoch - seconds;
}

std::string windowsLocalText(std::int64_t seconds) {
  const SYSTEMTIME t = windowsLocalTime(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.000", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond);
  return text;
}

// A wall-clock time written without a zone: the UTC text of the same fields, less its "Z".
std::string wallText(std::int64_t wallSeconds) {
  std::string text = DateTime(wallSeconds * kSecond, true).toIso8601();
  text.pop_back();
  return text;
}

std::int64_t utcSeconds(std::string_view utcText) {
  return DateTime::parseIso8601(utcText).microsecondsSinceEpoch() / kSecond;
}

// The first instants of a new offset during a year, by Windows' rules for the machine's zone.
std::vector<std::int64_t> windowsOffsetChanges(int year) {
  std::vector<std::int64_t> changes;
  const std::int64_t end = utcSeconds(std::to_string(year + 1) + "-01-01T00:00:00.000Z");
  for (std::int64_t day = utcSeconds(std::to_string(year) + "-01-01T00:00:00.000Z"); day < end;
       day += 86'400) {
    std::int64_t low = day;
    std::int64_t high = day + 86'400;
    if (windowsOffset(low) == windowsOffset(high)) {
      continue;
    }
    while (high - low > 1) {
      const std::int64_t middle = low + (high - low) / 2;
      (windowsOffset(middle) == windowsOffset(low) ? low : high) = middle;
    }
    changes.push_back(high);
  }
  return changes;
}

// Local values follow the machine's zone as Windows keeps it, with each year's own rule (before
// 1970 too), and a TZ variable, which the C runtime would read in its own way, changes nothing.
// The zone is whatever the system has; under the test runner it is Central European time.
TEST(DateTimeTest, LocalTimeIsWindowsOwnWhateverTzSays) {
  struct Case {
    std::int64_t instant;
    std::string text;       // its local wall-clock text
    std::int64_t readBack;  // the instant that text reads as: the earlier one when it names two
  };
  std::vector<Case> cases;
  for (const char* utc :
       {"1601-07-01T12:00:00.000Z", "1950-01-15T12:00:00.000Z", "1950-07-15T12:00:00.000Z",
        "1969-12-31T23:59:59.000Z", "1970-01-01T00:00:00.000Z", "2024-01-15T12:00:00.000Z",
        "2024-07-15T12:00:00.000Z", "2038-01-19T03:14:08.000Z", "2040-07-01T12:00:00.000Z",
        "9999-12-30T12:00:00.000Z"}) {
    const std::int64_t instant = utcSeconds(utc);
    cases.push_back({instant, windowsLocalText(instant), instant});
  }
  // Before and after each change of the zone's offset. After clocks are turned back, the repeated
  // wall-clock times read as the first pass.
  struct Gap {
    std::string text;
    std::int64_t readBack;
  };
  std::vector<Gap> gaps;
  for (const int year : {1950, 2024, 2040}) {
    for (const std::int64_t change : windowsOffsetChanges(year)) {
      const std::int64_t delta = windowsOffset(change) - windowsOffset(change - 1);
      for (const std::int64_t instant : {change - 1, change, change + 1799}) {
        const bool repeated = delta < 0 && instant >= change && instant < change - delta;
        cases.push_back({instant, windowsLocalText(instant), repeated ? instant + delta : instant});
      }
      if (delta > 0) {
        // A wall-clock time the clock skipped reads with the offset from before the change.
        gaps.push_back({wallText(change + windowsOffset(change) - delta / 2), change + delta / 2});
      }
    }
  }
  // Outside the years Windows converts, the zone's standard offset.
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  GetDynamicTimeZoneInformation(&zone);
  const std::int64_t standardOffset = -std::int64_t{zone.Bias + zone.StandardBias} * 60;
  for (const char* utc : {"0001-06-01T12:00:00.000Z", "1601-01-01T00:00:00.000Z"}) {
    const std::int64_t instant = utcSeconds(utc);
    cases.push_back({instant, wallText(instant + standardOffset), instant});
  }

  for (const char* tz : {static_cast<const char*>(nullptr), "Asia/Tokyo", "JST-9"}) {
    SCOPED_TRACE(tz != nullptr ? tz : "TZ as started");
    std::optional<ScopedTzVariable> variable;
    if (tz != nullptr) {
      variable.emplace(tz);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(DateTime(c.instant * kSecond, false).toIso8601(), c.text);
      EXPECT_EQ(DateTime::parseIso8601(c.text), DateTime(c.readBack * kSecond, false));
      EXPECT_EQ(DateTime(c.readBack * kSecond, false).toIso8601(), c.text);
    }
    for (const Gap& g : gaps) {
      SCOPED_TRACE(g.text);
      EXPECT_EQ(DateTime::parseIso8601(g.text), DateTime(g.readBack * kSecond, false));
    }
  }
}
#endif

}  // namespace
}  // namespace tallowin::app
