// Random and mutated settings files through the whole reading path: the text check, the parser,
// the lenient reading, and writing back what was read. Run under the sanitizers, a crash, a leak
// or undefined behaviour anywhere on that path fails the test; the written text must always read
// back as the same settings.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/watch/settings_document.h"
#include "app/watch/store.h"

namespace tallowin::app {
namespace {

// Starting point for mutations. It holds a value and a null for modified and size, times with and
// without Z, and both states of enabled, so small edits land near each kind of field.
const std::string kValid =
    R"({"interval":30,"sound":false,"targets":[{"path":"\\\\fs01\\共有\\報告.xlsx","enabled":true,)"
    R"("modified":"2026-12-01T09:30:15.123","size":2048},{"path":"C:\\a.txt","enabled":false,)"
    R"("modified":"1970-01-01T00:00:00.000Z","size":-1},{"path":"b","modified":null,"size":null}]})";

// Makes a reproducible stream of texts from one seed. Every choice draws from the same generator,
// so adding a case or a draw changes all texts after it. The standard leaves the distribution's
// algorithm open, so another library may give other texts for the same seed.
class Fuzzer {
 public:
  explicit Fuzzer(std::uint32_t seed) : random_(seed) {}

  std::string next() {
    // The six kinds are equally likely; two of them start from randomDocument(), once edited and
    // once left whole.
    switch (pick(6)) {
      case 0:
        return randomBytes(pick(200));
      case 1:
        return mutate(kValid, 1 + pick(8));
      case 2:
        return nested(1 + pick(5000));
      case 3:
        return withInvalidUtf8();
      case 4:
        return mutate(randomDocument(), 1 + pick(3));
      default:
        return randomDocument();
    }
  }

 private:
  std::size_t pick(std::size_t bound) {
    // Yields 0 to bound - 1. Without the check a bound of 0 would wrap around to the largest
    // size_t.
    return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
  }

  std::string randomBytes(std::size_t length) {
    std::string bytes(length, '\0');
    for (char& c : bytes) {
      c = static_cast<char>(pick(256));
    }
    return bytes;
  }

  std::string mutate(std::string text, std::size_t edits) {
    static const std::string kPieces[] = {"{",  "}",    "[",    "]",        ",",
                                          ":",  "\"",   "\\",   "null",     "1e999",
                                          "-0", "\x00", "\xff", "\"path\"", "true"};
    // An edit needs a character to aim at, and cutting at position 0 leaves none, so the loop ends
    // early on empty text.
    for (std::size_t i = 0; i < edits && !text.empty(); ++i) {
      const std::size_t at = pick(text.size());
      switch (pick(4)) {
        case 0:
          text[at] = static_cast<char>(pick(256));
          break;
        case 1:
          text.insert(at, kPieces[pick(std::size(kPieces))]);
          break;
        case 2:
          // Erasing past the end is harmless: std::string stops at its last character.
          text.erase(at, 1 + pick(8));
          break;
        default:
          text.resize(at);
      }
    }
    return text;
  }

  std::string nested(std::size_t depth) {
    // Drawn once for all levels, so that the closers match: depth 2 gives [[1]] or {"a":{"a":1}}.
    // The result is valid JSON placed where a size is expected.
    const std::string open = pick(2) ? "[" : "{\"a\":";
    const std::string close = open == "[" ? "]" : "}";
    std::string value;
    for (std::size_t i = 0; i < depth; ++i) {
      value += open;
    }
    value += "1";
    for (std::size_t i = 0; i < depth; ++i) {
      value += close;
    }
    return R"({"targets":[{"path":"a","size":)" + value + "}]}";
  }

  std::string withInvalidUtf8() {
    static const std::string kBad[] = {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                       "\xe3\x81", "\x80",         "\xfe"};
    // Only the bytes inside the path are malformed; the JSON around them is well-formed.
    return R"({"targets":[{"path":"x)" + kBad[pick(std::size(kBad))] + R"(y"}]})";
  }

  std::string randomDocument() {
    // Gives -50 to 49. The cast comes before the subtraction because an unsigned value would wrap
    // below zero.
    std::string text = R"({"interval":)" + std::to_string(static_cast<long long>(pick(100)) - 50) +
                       R"(,"sound":)" + (pick(2) ? "true" : "false") + R"(,"targets":[)";
    const std::size_t count = pick(20);
    for (std::size_t i = 0; i < count; ++i) {
      text += (i ? "," : "");
      // The path is one letter repeated up to 29 times, so it needs no escaping, and it may be
      // empty.
      text += R"({"path":")" + std::string(pick(30), static_cast<char>('a' + pick(26))) +
              R"(","enabled":)" + (pick(2) ? "true" : "false") + R"(,"size":)" +
              std::to_string(pick(1u << 31)) + "}";
    }
    return text + "]}";
  }

  std::mt19937 random_;
};

TEST(SettingsFuzz, AnyBytesReadWithoutFaultAndWhatIsReadWritesBackTheSame) {
  Fuzzer fuzzer(20261216);
  int readable = 0;
  for (int round = 0; round < 30000; ++round) {
    const std::string text = fuzzer.next();
    const std::optional<Json> document = parseSettingsText(text);
    // Refusing a text is a valid outcome; what counts here is that it happens without a crash.
    if (!document) {
      continue;
    }
    ++readable;
    const LenientReading reading = readDocumentLeniently(*document);
    const Settings& settings = reading.settings;
    // The first writing may differ from the input, since unreadable values are gone. From then on
    // nothing may change, so the second writing is compared with this one.
    const std::string written = encodeDocument(settings.interval, settings.sound, settings.targets);
    const std::optional<Json> again = parseSettingsText(written);
    ASSERT_TRUE(again) << written;
    const LenientReading reread = readDocumentLeniently(*again);
    // Must hold even if the first reading was incomplete, because the writer puts out only values
    // the reader accepts.
    EXPECT_TRUE(reread.complete);
    EXPECT_EQ(
        encodeDocument(reread.settings.interval, reread.settings.sound, reread.settings.targets),
        written);
  }
  // Whole random documents make up about 30000 / 6 = 5000 rounds, so passing this also takes texts
  // of other kinds.
  EXPECT_GT(readable, 5000);  // the mix did reach the lenient reading
}

TEST(SettingsFuzz, AHugeFileIsReadWhole) {
  std::string text = R"({"targets":[)";
  for (int i = 0; i < 100000; ++i) {
    text += (i ? "," : "");
    text += R"({"path":"\\\\fs01\\share\\file-)" + std::to_string(i) + R"(.txt","size":)" +
            std::to_string(i) + "}";
  }
  text += "]}";
  const std::optional<Json> document = parseSettingsText(text);
  ASSERT_TRUE(document);
  const LenientReading reading = readDocumentLeniently(*document);
  EXPECT_TRUE(reading.complete);
  // The text is over five million bytes long; an exact count shows that no limit cut the list
  // short.
  EXPECT_EQ(reading.settings.targets.size(), 100000u);
}

}  // namespace
}  // namespace tallowin::app
