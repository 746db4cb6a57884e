/*
 * Checks that settings and their JSON text turn into each other without loss. On the way out,
 * writeDocument builds a document that encodeCompact turns into text, and encodeDocument, which
 * goes straight to text, is held to the same bytes. On the way in, Json::parse feeds
 * readDocumentLeniently, which returns the settings it could read and says in `complete` whether a
 * value had to be given up. Lists hold shared pointers, so the tests flatten them to plain values
 * before comparing. The tests share no mutable state and can run in any order.
 */
#include "app/watch/settings_document.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/watch/json.h"

namespace tallowin::app {
namespace {

// With the defaults, makeTarget("D:\\メモ.txt") is a file that is watched but was never examined:
// modified and size stay empty and are written as null.
std::shared_ptr<Target> makeTarget(std::string path, bool enabled = true,
                                   std::optional<DateTime> modified = std::nullopt,
                                   std::optional<std::int64_t> size = std::nullopt) {
  auto target = std::make_shared<Target>();
  target->path = std::move(path);
  target->enabled = enabled;
  target->modified = modified;
  target->size = size;
  return target;
}

// The persisted fields of a record, for comparing read lists.
struct Persisted {
  std::string path;
  bool enabled = true;
  // Empty stands for a null, missing or unreadable value alike; only `complete` tells a bad value
  // from an absent one.
  std::optional<DateTime> modified = std::nullopt;
  std::optional<std::int64_t> size = std::nullopt;
  // The defaulted comparison takes in every member, so a field added here is compared without
  // further change, provided persisted() fills it too.
  friend bool operator==(const Persisted&, const Persisted&) = default;
};

std::vector<Persisted> persisted(const TargetList& targets) {
  std::vector<Persisted> out;
  for (const auto& t : targets) {
    // The braces fill Persisted by position, so this order must follow the order of its members.
    out.push_back({t->path, t->enabled, t->modified, t->size});
  }
  return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Persisted; a failed comparison then prints the fields instead of raw bytes.
void PrintTo(const Persisted& p, std::ostream* os) {
  *os << "{" << p.path << ", " << p.enabled << ", "
      << (p.modified ? p.modified->toIso8601() : "none") << ", "
      << (p.size ? std::to_string(*p.size) : "none") << "}";
}

// The comparison is byte for byte, so key order, spacing and escaping are all fixed here. The time
// marker is kept as well: a time parsed without Z is written without it, while
// DateTime::notFound() comes out as 1970-01-01T00:00:00.000Z.
TEST(SettingsDocumentTest, WritesCompactTextInKeyOrder) {
  struct Case {
    std::string label;
    std::int64_t interval;
    bool sound;
    TargetList targets;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"one file",
       10,
       true,
       {makeTarget("C:\\Share\\a.xlsx", true, DateTime::parseIso8601("2024-05-01T09:30:15.123"),
                   42)},
       R"({"interval":10,"sound":true,"targets":[{"path":"C:\\Share\\a.xlsx","enabled":true,"modified":"2024-05-01T09:30:15.123","size":42}]})"},
      {"no files", 60, false, {}, R"({"interval":60,"sound":false,"targets":[]})"},
      {"Japanese, not found and never examined",
       5,
       false,
       {makeTarget("\\\\server\\共有\\月次報告.xlsx", false, DateTime::notFound(), -1),
        makeTarget("D:\\メモ.txt")},
       R"({"interval":5,"sound":false,"targets":[{"path":"\\\\server\\共有\\月次報告.xlsx","enabled":false,"modified":"1970-01-01T00:00:00.000Z","size":-1},{"path":"D:\\メモ.txt","enabled":true,"modified":null,"size":null}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(encodeCompact(writeDocument(c.interval, c.sound, c.targets)), c.expected);
  }
}

TEST(SettingsDocumentTest, WriteTakesTheStateAtTheMomentOfTheCall) {
  TargetList targets{makeTarget("C:\\a.txt")};
  const Json document = writeDocument(30, true, targets);
  // Goes through the same shared pointer the document was built from: had the document kept the
  // pointer instead of the value, the text would show 99 rather than null.
  targets[0]->size = 99;
  targets.push_back(makeTarget("C:\\b.txt"));
  EXPECT_EQ(
      encodeCompact(document),
      R"({"interval":30,"sound":true,"targets":[{"path":"C:\\a.txt","enabled":true,"modified":null,"size":null}]})");
}

TEST(SettingsDocumentTest, ReadsValuesAndKeepsTheListOrder) {
  // The keys stand in another order than the writer's, with interval last, so reading has to go by
  // name and not by position.
  const Json document = Json::parse(R"({"sound":false,"targets":[
      {"path":"C:\\first.txt","enabled":false,"modified":"2024-05-01T09:30:15.123Z","size":42},
      {"path":"C:\\second.txt"},
      {"path":"C:\\third.txt","enabled":null,"modified":null,"size":null}],"interval":30})");
  const std::vector<Persisted> expected = {
      {"C:\\first.txt", false, DateTime::parseIso8601("2024-05-01T09:30:15.123Z"), 42},
      {"C:\\second.txt"},
      {"C:\\third.txt"},
  };
  const LenientReading lenient = readDocumentLeniently(document);
  EXPECT_TRUE(lenient.complete);
  EXPECT_EQ(lenient.settings.interval, 30);
  EXPECT_FALSE(lenient.settings.sound);
  EXPECT_EQ(persisted(lenient.settings.targets), expected);
  // Status and last check are not part of the document, so a record just read starts as waiting
  // and unchecked, whatever its other fields say.
  for (const auto& target : lenient.settings.targets) {
    EXPECT_EQ(target->status, kStatusWaiting);
    EXPECT_EQ(target->lastChecked, std::nullopt);
  }
}

// An absent key, a null and an unknown key are all acceptable input: each gives the defaults and
// still counts as a complete reading.
TEST(SettingsDocumentTest, MissingOrNullKeysTakeTheDefaults) {
  for (const char* text :
       {"{}", R"({"interval":null,"sound":null,"targets":null})", R"({"unknown":[1,2,3]})"}) {
    SCOPED_TRACE(text);
    const Json document = Json::parse(text);
    const LenientReading lenient = readDocumentLeniently(document);
    EXPECT_TRUE(lenient.complete);
    EXPECT_EQ(lenient.settings.interval, 10);
    EXPECT_TRUE(lenient.settings.sound);
    EXPECT_TRUE(lenient.settings.targets.empty());
  }
}

// Reading then writing normalizes the text: theme, note and version vanish, the keys return to the
// writer's order, and the missing modified comes back as null.
TEST(SettingsDocumentTest, ExtraKeysAreDroppedAtTheNextWrite) {
  const Json document = Json::parse(
      R"({"theme":"dark","interval":5,"targets":[{"note":"x","size":3,"path":"C:\\a.txt","enabled":true}],"sound":true,"version":2})");
  const Settings settings = readDocumentLeniently(document).settings;
  EXPECT_EQ(
      encodeCompact(writeDocument(settings.interval, settings.sound, settings.targets)),
      R"({"interval":5,"sound":true,"targets":[{"path":"C:\\a.txt","enabled":true,"modified":null,"size":3}]})");
}

// Each text is well-formed JSON, so the parser must accept it and the reader must object. Numbers
// count as integers by how they are written: 10.0 and 1e1 are refused though both equal ten, and
// 9223372036854775808 is one more than a signed 64-bit integer holds. The path is the one field of
// a record that may not be missing.
TEST(SettingsDocumentTest, EveryWrongTypeOrBadDateMakesTheReadingIncomplete) {
  const std::vector<std::string> cases = {
      R"({"interval":"10"})",
      R"({"interval":10.0})",
      R"({"interval":1e1})",
      R"({"interval":true})",
      R"({"interval":9223372036854775808})",
      R"({"sound":1})",
      R"({"sound":"true"})",
      R"({"targets":{}})",
      R"({"targets":"C:\\a.txt"})",
      R"({"targets":["C:\\a.txt"]})",
      R"({"targets":[null]})",
      R"({"targets":[{"path":"C:\\a.txt"},{}]})",
      R"({"targets":[{"path":null}]})",
      R"({"targets":[{"path":1}]})",
      R"({"targets":[{"path":"a","enabled":0}]})",
      R"({"targets":[{"path":"a","modified":0}]})",
      R"({"targets":[{"path":"a","size":4.5}]})",
      R"({"targets":[{"path":"a","size":"4"}]})",
      R"({"targets":[{"path":"a","modified":"yesterday"}]})",
      R"({"targets":[{"path":"a","modified":"2024-13-01T00:00:00.000"}]})",
      R"([])",
      R"(null)",
      R"(10)",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    LenientReading reading;
    ASSERT_NO_THROW(reading = readDocumentLeniently(Json::parse(text)));
    EXPECT_FALSE(reading.complete);
  }
}

TEST(SettingsDocumentTest, LenientReadingKeepsWhatItCanRead) {
  struct Case {
    std::string json;
    std::int64_t interval;
    bool sound;
    std::vector<Persisted> targets;
  };
  // Has the same text as the first record's modified below, which must survive although enabled
  // and size beside it are unreadable.
  const DateTime may = DateTime::parseIso8601("2024-05-01T09:30:15.123Z");
  const std::vector<Case> cases = {
      {R"({"interval":"5","sound":false})", 10, false, {}},
      {R"({"interval":10.0,"sound":"no"})", 10, true, {}},
      {R"({"interval":30,"targets":{"path":"C:\\a.txt"}})", 30, true, {}},
      {R"({"targets":[1,null,"C:\\a.txt",[],{"path":"C:\\b.txt"}],"interval":5})",
       5,
       true,
       {{"C:\\b.txt"}}},
      {R"({"targets":[{},{"path":null},{"path":7,"size":1},{"path":"C:\\c.txt","size":1}]})",
       10,
       true,
       {{"C:\\c.txt", true, std::nullopt, 1}}},
      // A readable path keeps its record; each unreadable field takes its default alone.
      {R"({"targets":[{"path":"C:\\a.txt","enabled":"no","modified":"2024-05-01T09:30:15.123Z","size":2.0},
                      {"path":"C:\\b.txt","enabled":false,"modified":"someday","size":8},
                      {"path":"C:\\c.txt","enabled":false,"modified":17,"size":-1}]})",
       10,
       true,
       {{"C:\\a.txt", true, may, std::nullopt},
        {"C:\\b.txt", false, std::nullopt, 8},
        {"C:\\c.txt", false, std::nullopt, -1}}},
      {R"([1,2])", 10, true, {}},
      {R"("settings")", 10, true, {}},
  };
  // A value of the wrong type is not converted: "5" as interval gives the default 10, not 5. In a
  // list, only entries without a readable path are lost, so of the five entries in the fourth case
  // just C:\b.txt remains.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    LenientReading reading;
    ASSERT_NO_THROW(reading = readDocumentLeniently(Json::parse(c.json)));
    EXPECT_FALSE(reading.complete);
    EXPECT_EQ(reading.settings.interval, c.interval);
    EXPECT_EQ(reading.settings.sound, c.sound);
    EXPECT_EQ(persisted(reading.settings.targets), c.targets);
    for (const auto& target : reading.settings.targets) {
      EXPECT_EQ(target->status, kStatusWaiting);
    }
  }
}

}  // namespace
}  // namespace tallowin::app

namespace tallowin::app {
namespace {

TEST(SettingsDocumentTest, NestedValuesInAnyFieldAreDroppedWithoutBeingCopied) {
  // Deep enough that a parser, reader or destructor using a stack frame per level risks running
  // out of stack.
  const std::size_t depth = 20000;
  const std::string deep = std::string(depth, '[') + std::string(depth, ']');
  const std::vector<std::string> cases = {
      R"({"targets":[{"path":"a","size":)" + deep + "}]}",
      R"({"targets":[{"path":"a","modified":)" + deep + "}]}",
      R"({"targets":[{"path":)" + deep + "}]}",
      R"({"targets":[)" + deep + "]}",
      R"({"interval":)" + deep + "}",
  };
  for (const std::string& text : cases) {
    // The whole text is over 40000 bytes long, so only its beginning labels a failure.
    SCOPED_TRACE(text.substr(0, 40));
    LenientReading reading;
    ASSERT_NO_THROW(reading = readDocumentLeniently(Json::parse(text)));
    // One bound serves all cases: a record with a readable path may stay without its nested field,
    // while the others have no record to keep.
    EXPECT_LE(reading.settings.targets.size(), 1u);
  }
}

}  // namespace
}  // namespace tallowin::app

namespace tallowin::app {
namespace {

// Two encoders produce this text, and a change to the escaping or field order of one must be made
// in the other. The paths cover quotes, backslashes, control characters, characters beyond the
// basic plane, malformed UTF-8 and an empty path.
TEST(SettingsDocumentTest, TheDirectTextIsExactlyTheEncodedDocument) {
  const std::vector<std::string> paths = {
      "C:\\Share\\report.xlsx",
      "\\\\fs01\\共有\\議事録 \"最終\".docx",
      std::string("tab\tnew\nline\rback\bfeed\f\x01\x1f\x7f end"),
      "emoji 😀 and U+FFFF \xEF\xBF\xBF",
      "bad \xff\xfe UTF-8 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE3\x81",
      "",
  };
  TargetList targets;
  // Runs from -1 to 4 over the six paths and drives the other fields, so each target gets a
  // different mix.
  std::int64_t size = -1;
  for (const std::string& path : paths) {
    auto target = std::make_shared<Target>();
    target->path = path;
    // In C++ -1 % 2 is -1, so the first target is disabled; those at 0, 2 and 4 are enabled.
    target->enabled = size % 2 == 0;
    // The first target skips this and keeps both fields empty, which covers null.
    if (size >= 0) {
      target->modified = DateTime(1'796'083'200'123'000 + size * 1'000'001, size % 3 == 0);
      // The product is computed in 64 bits; at 3 it is 3000000021, already more than a signed
      // 32-bit integer holds.
      target->size = size * 1'000'000'007;
    }
    targets.push_back(target);
    ++size;
  }
  for (const auto& [interval, sound] :
       std::vector<std::pair<std::int64_t, bool>>{{10, true}, {-5, false}, {0, true}}) {
    EXPECT_EQ(encodeDocument(interval, sound, targets),
              encodeCompact(writeDocument(interval, sound, targets)));
  }
  // The loop only shows that the encoders agree with each other; this ties the direct one to a
  // literal text.
  EXPECT_EQ(encodeDocument(10, true, {}), R"({"interval":10,"sound":true,"targets":[]})");
}

}  // namespace
}  // namespace tallowin::app
