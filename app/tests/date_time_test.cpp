#include "app/watch/date_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace tallowin::app {
namespace {

constexpr std::int64_t kSecond = 1'000'000;

// Sets the process's time zone to Central European time for the life of the object and puts the
// previous setting back afterwards.
class CentralEuropeanTime {
 public:
  CentralEuropeanTime() {
    if (const char* previous = std::getenv("TZ")) {
      previous_ = previous;
    }
#ifdef _WIN32
    // The Microsoft runtime reads only POSIX-style zone texts (with its own daylight-saving rule;
    // the dates below are far from any change).
    _putenv_s("TZ", "CET-1CEST");
    _tzset();
#else
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
#endif
  }
  ~CentralEuropeanTime() {
#ifdef _WIN32
    _putenv_s("TZ", previous_ ? previous_->c_str() : "");
    _tzset();
#else
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
#endif
  }
  CentralEuropeanTime(const CentralEuropeanTime&) = delete;
  CentralEuropeanTime& operator=(const CentralEuropeanTime&) = delete;

 private:
  std::optional<std::string> previous_;
};

// The whole test program runs in Central European time. Setting the zone once, before any test
// converts a local time, matters under Wine: its C runtime keeps the daylight-saving rule of the
// first conversion and ignores the rule of a TZ text set later, so a zone switched on per test
// would lose its summer time after an earlier test ran in the machine's zone.
class CentralEuropeanTimeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { zone_.emplace(); }
  void TearDown() override { zone_.reset(); }

 private:
  std::optional<CentralEuropeanTime> zone_;
};

[[maybe_unused]] ::testing::Environment* const centralEuropeanTime =
    ::testing::AddGlobalTestEnvironment(new CentralEuropeanTimeEnvironment);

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

}  // namespace
}  // namespace tallowin::app
