/*
 * Checks the UTF-8 conversion byte for byte on text needing one, three and four bytes per
 * character, and expects an empty string for null and for misplaced surrogates.
 */
#include "host/wide_to_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tallowin::host {
namespace {

struct Conversion {
  const char* what;
  std::wstring utf16;
  std::string utf8;
};

TEST(WideToUtf8, ConvertsValidTextAndGivesEmptyForInvalid) {
  const Conversion cases[] = {
      {"empty", L"", ""},
      {"ASCII", L"report.docx", "report.docx"},
      {"Japanese", L"\u5171\u6709", "\xE5\x85\xB1\xE6\x9C\x89"},
      {"surrogate pair", L"\xD83D\xDCC4", "\xF0\x9F\x93\x84"},
      {"unpaired high surrogate", L"a\xD800z", ""},
      {"unpaired low surrogate", L"\xDC00", ""},
      {"high surrogate at the end", L"abc\xDBFF", ""},
      {"pair in reverse order", L"\xDC00\xD800", ""},
  };
  for (const Conversion& conversion : cases) {
    EXPECT_EQ(conversion.utf8, WideToUtf8(conversion.utf16.c_str())) << conversion.what;
  }
}

TEST(WideToUtf8, NullIsEmpty) {
  EXPECT_EQ("", WideToUtf8(nullptr));
}

TEST(WideToUtf8, LongTextKeepsEveryCharacter) {
  const std::wstring text(100'000, L'\u3042');
  const std::string utf8 = WideToUtf8(text.c_str());
  // Stops the test on a wrong size, since substr throws when its start lies past the end.
  ASSERT_EQ(300'000u, utf8.size());
  // U+3042 takes three bytes, so the last of 100,000 characters starts at byte 299,997.
  EXPECT_EQ("\xE3\x81\x82", utf8.substr(299'997));
}

}  // namespace
}  // namespace tallowin::host
