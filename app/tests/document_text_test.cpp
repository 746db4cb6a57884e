/*
 * Checks that a DocumentText, which keeps text between calls, hands out what encodeDocument builds
 * from scratch for the same interval, sound and targets. One test drives a single instance through
 * a chain of edits, comparing contents after each and also whether the very same string object
 * came back. The other leaves the targets alone and changes only the time zone between two calls.
 */
#include "app/watch/document_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/watch/local_time.h"
#include "app/watch/settings_document.h"
#include "test_time_zone.h"

namespace tallowin::app {
namespace {

// An absent time or size stays nullopt, which differs from a file looked for and not found:
// DateTime::notFound() with size -1. Fields not set here, such as enabled, keep Target's defaults.
std::shared_ptr<Target> record(std::string path, std::optional<DateTime> modified,
                               std::optional<std::int64_t> size) {
  auto target = std::make_shared<Target>();
  target->path = std::move(path);
  target->modified = modified;
  target->size = size;
  return target;
}

// Each step changes the list (or leaves it), and the text kept from the steps before must still
// be exactly what the whole document encodes to.
TEST(DocumentText, EveryTextIsTheDocumentsWhateverChangedSinceTheLast) {
  TargetList targets{
      record("C:\\Share\\report.xlsx", DateTime(1'714'555'815'123'000, false), 4096),
      record("\\\\fs01\\共有\\\"quoted\".txt", std::nullopt, std::nullopt),
      record("/tmp/plain", DateTime::notFound(), -1),
  };
  std::int64_t interval = 10;
  bool sound = true;
  struct Step {
    const char* what;
    std::function<void()> change;
    bool same;  // the text is the one handed out before
  };
  // The steps build on one another, so their order matters: after the erase, index 1 is the former
  // third record, which the swap then moves to the front. The control character path is joined
  // from two literals because "\x01b" would be read as a single hex escape.
  const Step steps[] = {
      {"the first", [] {}, false},
      {"nothing changed", [] {}, true},
      {"a time", [&] { targets[0]->modified = DateTime(1'714'555'816'000'000, false); }, false},
      {"a time that was none", [&] { targets[1]->modified = DateTime(5'000, false); }, false},
      {"a time back to none", [&] { targets[1]->modified.reset(); }, false},
      {"a size", [&] { targets[2]->size = 7; }, false},
      {"switched off", [&] { targets[2]->enabled = false; }, false},
      {"a path", [&] { targets[0]->path = "C:\\Share\\report2.xlsx"; }, false},
      {"a path with a control character",
       [&] { targets[0]->path = std::string("C:\\a\x01") + "b"; }, false},
      {"the same path again", [] {}, true},
      {"a path of invalid UTF-8", [&] { targets[0]->path = "C:\\\xff\xfe"; }, false},
      {"a record removed", [&] { targets.erase(targets.begin() + 1); }, false},
      {"two swapped", [&] { std::swap(targets[0], targets[1]); }, false},
      {"a record added", [&] { targets.push_back(record("D:\\x", DateTime(0, false), 1)); }, false},
      {"the interval and the sound",
       [&] {
         interval = 30;
         sound = false;
       },
       false},
      {"all removed", [&] { targets.clear(); }, false},
  };
  DocumentText text;
  // Starts null, so the first text counts as new. Holding the previous text also keeps its address
  // from being reused, which would make a new string look like the old one.
  std::shared_ptr<const std::string> last;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const std::shared_ptr<const std::string> made = text.encode(interval, sound, targets);
    EXPECT_EQ(*made, encodeDocument(interval, sound, targets));
    // Compares pointers, not contents: an unchanged document must give back the same object.
    EXPECT_EQ(made == last, step.same);
    last = made;
  }
}

TEST(DocumentText, AChangeOfTimeZoneWritesTheTimesAnew) {
  testing::ScopedTimeZone zone(testing::kCentralEurope);
  // 2024-07-15 10:00 UTC: 12:00 in Central Europe, 19:00 in Japan.
  TargetList targets{record("C:\\a", DateTime(1'721'037'600'000'000, false), 1)};
  DocumentText text;
  EXPECT_NE(text.encode(10, true, targets)->find("\"2024-07-15T12:00:00.000\""), std::string::npos);
  zone.change(testing::kJapan);
  // No target has changed since the first call, so only the zone can make the kept text stale.
  const auto after = text.encode(10, true, targets);
  EXPECT_NE(after->find("\"2024-07-15T19:00:00.000\""), std::string::npos);
  EXPECT_EQ(*after, encodeDocument(10, true, targets));
}

}  // namespace
}  // namespace tallowin::app
