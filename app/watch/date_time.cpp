/*
 * Converts instants, held as microseconds since 1970 plus a UTC flag, to calendar fields and text
 * and back. Output first floors the count into whole seconds and a fraction, then turns the
 * seconds into fields in UTC or local time as the flag says. Parsing runs the other way: it checks
 * the text's shape, then the field ranges, and only then computes the instant. UTC arithmetic is
 * done here, while local conversions go through the functions of local_time.h.
 */
#include "app/watch/date_time.h"

#include <chrono>
#include <cstdio>

#include "app/watch/local_time.h"

namespace tallowin::app {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

// Rounds towards negative infinity, so instants before 1970 split into a day (or second) and a
// non-negative remainder.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Division truncates towards zero, so an inexact quotient of operands with unlike signs is one
  // too high: -1 / 86400 gives 0 and becomes -1.
  if ((a % b != 0) && ((a < 0) != (b < 0))) {
    --q;
  }
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil). Written
// out because timegm is not available everywhere.
constexpr std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  // Counts years from March, so a leap day falls at the end of its year and shifts no later month.
  // 2000-03-01 gives era 5 and doe 0, hence 5 * 146097 - 719468 = day 11017.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (m + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool isLeapYear(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(std::int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be 1 to 12, as it indexes the table unchecked.
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// Wall-clock fields of an instant (whole seconds) in the value's own frame.
CivilTime civilInFrame(std::int64_t seconds, bool utc) {
  return utc ? civilFromSeconds(seconds) : localCivilFromSeconds(seconds);
}

struct Split {
  std::int64_t seconds;
  std::int64_t micros;  // 0-999999
};

Split split(std::int64_t microseconds) {
  // One microsecond before 1970 (-1) splits into second -1 and micros 999999, so the fraction
  // still counts forward.
  const std::int64_t seconds = floorDiv(microseconds, kMicrosPerSecond);
  return Split{seconds, microseconds - seconds * kMicrosPerSecond};
}

[[noreturn]] void fail(std::string_view text) {
  throw DateTimeFormatError("not a date-time: \"" + std::string(text) + "\"");
}

// Reads `count` decimal digits at `pos`; -1 when any of them is not a digit.
std::int64_t digits(std::string_view text, std::size_t pos, std::size_t count) {
  std::int64_t value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    // The caller must ensure that pos + count lies within the text. Signs and spaces count as
    // non-digits, so a valid result is never negative.
    if (text[i] < '0' || text[i] > '9') {
      return -1;
    }
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::string twoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

CivilTime civilFromSeconds(std::int64_t seconds) {
  const std::int64_t days = floorDiv(seconds, kSecondsPerDay);
  // Stays within 0-86399 before 1970 too: second -1 is day -1, second 86399, which reads
  // 1969-12-31 23:59:59.
  const std::int64_t secondOfDay = seconds - days * kSecondsPerDay;
  const std::int64_t z = days + 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // The corrections take out the leap days before dividing. On the last day of an era, doe 146096,
  // they give 145999 / 365 = 399; without the final term it would be 400, outside the era.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts from March, so 10 and 11 are January and February, which belong to the next calendar
  // year; the year below adds 1 for them.
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return CivilTime{year,
                   month,
                   day,
                   static_cast<int>(secondOfDay / 3600),
                   static_cast<int>(secondOfDay / 60 % 60),
                   static_cast<int>(secondOfDay % 60)};
}

std::int64_t secondsFromCivil(const CivilTime& c) {
  return daysFromCivil(c.year, c.month, c.day) * kSecondsPerDay + c.hour * 3600 + c.minute * 60 +
         c.second;
}

DateTime DateTime::nowLocal() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return DateTime(std::chrono::duration_cast<std::chrono::microseconds>(now).count(), false);
}

bool DateTime::sameLocalWallClockAs(const DateTime& other) const {
  // Two UTC values give false even when they are equal.
  if (utc_ || other.utc_) {
    return false;
  }
  if (microseconds_ == other.microseconds_) {
    return true;
  }
  // No zone turns its clocks back by a day or more: farther apart, they never read alike.
  const std::int64_t apart = microseconds_ - other.microseconds_;
  if (apart >= kSecondsPerDay * kMicrosPerSecond || apart <= -kSecondsPerDay * kMicrosPerSecond) {
    return false;
  }
  const Split mine = split(microseconds_);
  const Split theirs = split(other.microseconds_);
  // The fractions are compared first, which spares both local conversions when they differ. With
  // clocks set back one hour, two instants 3600 seconds apart can both read 02:30.
  return mine.micros == theirs.micros &&
         localCivilFromSeconds(mine.seconds) == localCivilFromSeconds(theirs.seconds);
}

std::string DateTime::toIso8601() const {
  const Split s = split(microseconds_);
  const CivilTime c = civilInFrame(s.seconds, utc_);
  // Written digit by digit: this runs for every record at the end of every check pass.
  std::string text;
  // The longest usual form: 26 characters with six fraction digits, plus the Z.
  text.reserve(27);
  const auto digits = [&text](long long value, int width) {
    char buffer[24];
    int length = 0;
    const bool negative = value < 0;
    // Negated as unsigned, because the most negative value has no positive signed counterpart.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    // Collects digits from the lowest up, and runs at least once so that zero yields a digit.
    do {
      buffer[length++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
      text += '-';  // the sign counts toward the width, as printf counts it
      --width;
    }
    for (int pad = length; pad < width; ++pad) {
      text += '0';
    }
    while (length > 0) {
      text += buffer[--length];
    }
  };
  digits(static_cast<long long>(c.year), 4);
  text += '-';
  digits(c.month, 2);
  text += '-';
  digits(c.day, 2);
  text += 'T';
  digits(c.hour, 2);
  text += ':';
  digits(c.minute, 2);
  text += ':';
  digits(c.second, 2);
  text += '.';
  digits(static_cast<long long>(s.micros / 1000), 3);
  // The second group keeps its leading zeros: 5 microseconds are written as 000 and then 005.
  if (s.micros % 1000 != 0) {
    digits(static_cast<long long>(s.micros % 1000), 3);
  }
  if (utc_) {
    text += 'Z';
  }
  return text;
}

DateTime DateTime::parseIso8601(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS.mmm, optionally three more fraction digits, optionally a final Z.
  constexpr std::size_t kBaseLength = 23;
  std::string_view body = text;
  const bool utc = !body.empty() && body.back() == 'Z';
  if (utc) {
    body.remove_suffix(1);
  }
  // This check must come first: the fixed positions read below all lie within 23 characters, and
  // the fraction is then exactly 3 or 6 digits.
  if (body.size() != kBaseLength && body.size() != kBaseLength + 3) {
    fail(text);
  }
  if (body[4] != '-' || body[7] != '-' || body[10] != 'T' || body[13] != ':' || body[16] != ':' ||
      body[19] != '.') {
    fail(text);
  }
  const std::int64_t year = digits(body, 0, 4);
  const std::int64_t month = digits(body, 5, 2);
  const std::int64_t day = digits(body, 8, 2);
  const std::int64_t hour = digits(body, 11, 2);
  const std::int64_t minute = digits(body, 14, 2);
  const std::int64_t second = digits(body, 17, 2);
  const std::int64_t fraction = digits(body, 20, body.size() - 20);
  // A field with a non-digit arrives as -1 and fails its lower bound here. A leap second written
  // as 60 is refused as well.
  if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59 || fraction < 0) {
    fail(text);
  }
  // Runs after the month check, which the table lookup relies on. It refuses 2023-02-29 but
  // accepts 2024-02-29.
  if (day > daysInMonth(year, static_cast<int>(month))) {
    fail(text);
  }
  // Three digits are milliseconds, so .123 becomes 123000; six digits are microseconds already.
  const std::int64_t micros = body.size() == kBaseLength ? fraction * 1000 : fraction;
  const CivilTime c{year,
                    static_cast<int>(month),
                    static_cast<int>(day),
                    static_cast<int>(hour),
                    static_cast<int>(minute),
                    static_cast<int>(second)};
  const std::int64_t seconds = utc ? secondsFromCivil(c) : secondsFromLocalCivil(c);
  // The fraction is added before 1970 as well, matching split: second -1 with 999999 gives -1.
  return DateTime(seconds * kMicrosPerSecond + micros, utc);
}

std::string DateTime::format(std::string_view pattern) const {
  const CivilTime c = civilInFrame(split(microseconds_).seconds, utc_);
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const std::string_view rest = pattern.substr(i);
    if (rest.starts_with("yyyy")) {
      char buf[24];
      std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(c.year));
      out += buf;
      i += 4;
      continue;
    }
    // Stays null when no two-letter field starts here. Matching is case-sensitive, which keeps
    // months (MM) apart from minutes (mm).
    const int* field = nullptr;
    if (rest.starts_with("MM")) {
      field = &c.month;
    } else if (rest.starts_with("dd")) {
      field = &c.day;
    } else if (rest.starts_with("HH")) {
      field = &c.hour;
    } else if (rest.starts_with("mm")) {
      field = &c.minute;
    } else if (rest.starts_with("ss")) {
      field = &c.second;
    }
    if (field != nullptr) {
      out += twoDigits(*field);
      i += 2;
    } else {
      // Copies a single character, so a lone M stands as it is and matching resumes at the next
      // position.
      out += pattern[i];
      ++i;
    }
  }
  return out;
}

}  // namespace tallowin::app
