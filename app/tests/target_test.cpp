/*
 * Checks how a Target is read from JSON, written back as compact text and named from its path.
 * Reading is split by result: values taken, a value of the wrong JSON type, or a string that is no
 * valid date. Writing is compared as text, and a round trip then joins both directions to show
 * that the time of the last check and the status are not carried over. The cases are mostly tables
 * walked in a loop, with a trace that names the failing row while the other rows still run.
 */
#include "app/watch/target.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/watch/json.h"

namespace tallowin::app {
namespace {

// The two failures are kept apart by exception type: JsonTypeError for a missing path or a value
// of the wrong type, DateTimeFormatError for a date that is a string but cannot be read.
enum class Outcome { kRead, kTypeError, kFormatError };

// The fields after the outcome are the values expected from a successful read. Their defaults are
// what a record with only a path gives, and rows that are rejected leave them unread.
struct FromJsonCase {
  std::string json;
  Outcome outcome = Outcome::kRead;
  bool enabled = true;
  std::optional<DateTime> modified = std::nullopt;
  std::optional<std::int64_t> size = std::nullopt;
};

TEST(TargetTest, FromJsonReadsValuesAndDefaultsAndRejectsWrongTypes) {
  const DateTime may = DateTime::parseIso8601("2024-05-01T09:30:15.123Z");
  // Null counts as absent, except for the path, which is required. A size must be written as an
  // integer that fits 64 signed bits: 9223372036854775807 is read, one more is a type error, and
  // so are 10.0 and 1e3 although their values are whole.
  const std::vector<FromJsonCase> cases = {
      {R"({"path":"C:\\a.txt"})"},
      {R"({"path":"C:\\a.txt","enabled":null,"modified":null,"size":null})"},
      {R"({"path":"C:\\a.txt","enabled":false})", Outcome::kRead, false},
      {R"({"path":"C:\\a.txt","modified":"2024-05-01T09:30:15.123Z","size":42})", Outcome::kRead,
       true, may, 42},
      {R"({"path":"C:\\a.txt","modified":"1970-01-01T00:00:00.000Z","size":-1})", Outcome::kRead,
       true, DateTime::notFound(), -1},
      {R"({"path":"C:\\a.txt","size":9223372036854775807})", Outcome::kRead, true, std::nullopt,
       INT64_MAX},
      {R"({"path":"C:\\a.txt","size":-9223372036854775808})", Outcome::kRead, true, std::nullopt,
       INT64_MIN},
      {R"({"size":1,"extra":[1,2],"path":"C:\\a.txt"})", Outcome::kRead, true, std::nullopt, 1},

      {R"({})", Outcome::kTypeError},
      {R"({"path":null})", Outcome::kTypeError},
      {R"({"path":7})", Outcome::kTypeError},
      {R"({"path":["C:\\a.txt"]})", Outcome::kTypeError},
      {R"({"path":"C:\\a.txt","enabled":"true"})", Outcome::kTypeError},
      {R"({"path":"C:\\a.txt","enabled":1})", Outcome::kTypeError},
      {R"({"path":"C:\\a.txt","modified":1714555815123})", Outcome::kTypeError},
      {R"({"path":"C:\\a.txt","modified":false})", Outcome::kTypeError},
      {R"({"path":"C:\\a.txt","size":10.0})", Outcome::kTypeError},
      {R"({"path":"C:\\a.txt","size":1e3})", Outcome::kTypeError},
      {R"({"path":"C:\\a.txt","size":"42"})", Outcome::kTypeError},
      {R"({"path":"C:\\a.txt","size":9223372036854775808})", Outcome::kTypeError},
      {R"({"path":"C:\\a.txt","size":18446744073709551615})", Outcome::kTypeError},
      {R"(["C:\\a.txt"])", Outcome::kTypeError},
      {R"("C:\\a.txt")", Outcome::kTypeError},

      {R"({"path":"C:\\a.txt","modified":"2024-05-01"})", Outcome::kFormatError},
      {R"({"path":"C:\\a.txt","modified":"2024-02-30T00:00:00.000"})", Outcome::kFormatError},
      {R"({"path":"C:\\a.txt","modified":""})", Outcome::kFormatError},
  };
  for (const FromJsonCase& c : cases) {
    SCOPED_TRACE(c.json);
    // Parsed outside EXPECT_THROW, so a row whose text is not valid JSON cannot pass as a
    // rejection by fromJson.
    const Json object = Json::parse(c.json);
    switch (c.outcome) {
      case Outcome::kTypeError:
        EXPECT_THROW(Target::fromJson(object), JsonTypeError);
        break;
      case Outcome::kFormatError:
        EXPECT_THROW(Target::fromJson(object), DateTimeFormatError);
        break;
      case Outcome::kRead: {
        const Target target = Target::fromJson(object);
        // The path is no column of the table because the rows that are read share this one.
        EXPECT_EQ(target.path, "C:\\a.txt");
        EXPECT_EQ(target.enabled, c.enabled);
        EXPECT_EQ(target.modified, c.modified);
        EXPECT_EQ(target.size, c.size);
        EXPECT_EQ(target.lastChecked, std::nullopt);
        EXPECT_EQ(target.status, kStatusWaiting);
        break;
      }
    }
  }
}

// Without the trailing Z the time is local, and it must stay so rather than be taken as UTC.
TEST(TargetTest, FromJsonReadsALocalModifiedTime) {
  const Target target =
      Target::fromJson(Json::parse(R"({"path":"a","modified":"2024-05-01T09:30:15.123"})"));
  // ASSERT ends the test here when there is no time, since the next line dereferences the
  // optional.
  ASSERT_TRUE(target.modified.has_value());
  EXPECT_FALSE(target.modified->isUtc());
  EXPECT_EQ(target.modified, DateTime::parseIso8601("2024-05-01T09:30:15.123"));
}

TEST(TargetTest, ToJsonWritesTheFourPersistedFieldsInOrder) {
  struct Case {
    std::string label;
    Target target;
    std::string expected;
  };
  Target fresh;
  // A raw string, so the backslashes stand as they are in the path; JSON doubles each, and the
  // leading two become four. The Japanese letters are expected unescaped.
  fresh.path = R"(\\server\share\新しい資料.xlsx)";

  Target notFound;
  notFound.path = "C:\\Share\\gone.txt";
  notFound.modified = DateTime::notFound();
  notFound.size = -1;
  // This and the status are set so that the expected text would no longer match if either were
  // written.
  notFound.lastChecked = DateTime::nowLocal();
  notFound.status = kStatusWatching;

  Target disabled;
  disabled.path = "C:\\Share\\a \"quoted\".txt";
  disabled.enabled = false;
  // All six decimals must be written, while the not-found time above comes out with three.
  disabled.modified = DateTime::parseIso8601("2024-05-01T09:30:15.123456Z");
  // An empty file's size is written as 0, which must stay distinct from the null of a file never
  // examined.
  disabled.size = 0;

  const std::vector<Case> cases = {
      {"never examined", fresh,
       R"({"path":"\\\\server\\share\\新しい資料.xlsx","enabled":true,"modified":null,"size":null})"},
      {"not found", notFound,
       R"({"path":"C:\\Share\\gone.txt","enabled":true,"modified":"1970-01-01T00:00:00.000Z","size":-1})"},
      {"disabled", disabled,
       R"({"path":"C:\\Share\\a \"quoted\".txt","enabled":false,"modified":"2024-05-01T09:30:15.123456Z","size":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Comparing text rather than parsed values makes the order of the keys and the spacing count.
    EXPECT_EQ(encodeCompact(c.target.toJson()), c.expected);
  }
}

TEST(TargetTest, WrittenRecordReadsBackWithoutItsRuntimeFields) {
  // The first record keeps its empty time and size, so nulls make the round trip too.
  std::vector<Target> records(3);
  records[0].path = "C:\\Share\\report.xlsx";
  records[1].path = "D:\\予定表.docx";
  records[1].enabled = false;
  records[1].modified = DateTime::parseIso8601("2024-05-01T09:30:15.123");
  // Too large for 32 bits, so a narrowing on either way would show.
  records[1].size = 1234567890123;
  records[2].path = "\\\\srv\\s\\x.txt";
  records[2].modified = DateTime(1714555815123456, false);  // local, with microseconds
  records[2].size = 7;
  for (Target& record : records) {
    record.lastChecked = DateTime::nowLocal();
    // Differs from the status a fresh record has, so the check below can tell a reset from a value
    // carried over.
    record.status = kStatusError;
  }
  for (const Target& record : records) {
    SCOPED_TRACE(record.path);
    const Target back = Target::fromJson(Json::parse(encodeCompact(record.toJson())));
    EXPECT_EQ(back.path, record.path);
    EXPECT_EQ(back.enabled, record.enabled);
    EXPECT_EQ(back.modified, record.modified);
    EXPECT_EQ(back.size, record.size);
    EXPECT_EQ(back.lastChecked, std::nullopt);
    EXPECT_EQ(back.status, kStatusWaiting);
  }
}

TEST(TargetTest, NameIsThePartAfterTheLastSeparator) {
  struct Case {
    std::string path;
    std::string name;
  };
  // Both slashes separate and the last one counts, whichever kind it is: "C:\Share/mixed\last.txt"
  // gives "last.txt". Without a separator the whole path is the name, and after a trailing one the
  // name is empty.
  const std::vector<Case> cases = {
      {"C:\\Share\\report.xlsx", "report.xlsx"},
      {"\\\\server\\share\\dir\\file.docx", "file.docx"},
      {"a/b/c.txt", "c.txt"},
      {"C:\\Share/mixed\\last.txt", "last.txt"},
      {"C:\\共有\\議事録.docx", "議事録.docx"},
      {"plain", "plain"},
      {"", ""},
      {"C:\\Share\\", ""},
      {"a/b/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Target target;
    target.path = c.path;
    EXPECT_EQ(target.name(), c.name);
  }
}

}  // namespace
}  // namespace tallowin::app
