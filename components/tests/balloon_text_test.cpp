/*
 * Checks how balloon texts are shortened to the shell's fixed fields and how they end up in the
 * notification data. The tables pair an input with its exact fitted text, counted in UTF-16 units.
 * In a body the first line gives way before the lines after it; a title is simply cut at its end.
 */
#include "notification/balloon_text.h"

#include <gtest/gtest.h>

#include <string>

#include "notification/balloon.h"

namespace tallowin::components {
namespace {

const std::wstring kEllipsis = L"\u2026";
const std::wstring kSmile = L"\U0001F600";  // two UTF-16 units

struct FitCase {
  const char* name;
  std::wstring text;
  std::wstring fitted;
};

// The lines after the first are kept whole while they leave room for an ellipsis. In "long name"
// the break and 12345 take 6 of 20 units, leaving 14: 13 letters and the ellipsis. In "pair at the
// cut" the 13th unit would be half of the smile, so the whole pair goes and the result has only 19
// units.
TEST(BalloonTextTest, BodyLosesTheEndOfItsFirstLineOnly) {
  // A limit of 20 units keeps the cases readable.
  const FitCase cases[] = {
      {"short body", L"report.xlsx\nline 2", L"report.xlsx\nline 2"},
      {"exactly at the limit", L"0123456789\n123456789", L"0123456789\n123456789"},
      {"long name", L"abcdefghijklmnopqrstuvwxyz\n12345",
       L"abcdefghijklm" + kEllipsis + L"\n12345"},
      {"long other lines that fit with the name", L"a\n012345678901234567",
       L"a\n012345678901234567"},
      {"long other lines leave one unit", L"name\n012345678901234567",
       kEllipsis + L"\n012345678901234567"},
      {"other lines alone too long", L"name\n0123456789012345678901234",
       kEllipsis + L"\n01234567890123456" + kEllipsis},
      {"one long line", L"abcdefghijklmnopqrstuvwxyz", L"abcdefghijklmnopqrs" + kEllipsis},
      {"pair at the cut", L"aaaaaaaaaaaa" + kSmile + L"bbbbbb\n12345",
       L"aaaaaaaaaaaa" + kEllipsis + L"\n12345"},
      {"three lines", L"abcdefghijklmnopqrstuvwxyz\n1\n2",
       L"abcdefghijklmno" + kEllipsis + L"\n1\n2"},
  };
  for (const FitCase& fit : cases) {
    SCOPED_TRACE(fit.name);
    const std::wstring fitted = FitBalloonBody(fit.text, 20);
    EXPECT_EQ(fit.fitted, fitted);
    EXPECT_LE(fitted.size(), 20u);
  }
}

TEST(BalloonTextTest, ChangeNotificationBodyFitsTheShellField) {
  const std::wstring other_lines =
      L"\n\u66f4\u65b0\u65e5\u6642: 2024/05/01 09:30:15\n"
      L"\u65b0\u3057\u3044\u9023\u7d61\u4e8b\u9805\u3092\u78ba\u8a8d\u3057\u3066\u304f\u3060"
      L"\u3055\u3044\u3002";
  const std::wstring name(300, L'x');

  const std::wstring fitted = FitBalloonBody(name + other_lines);

  // Equality, not just an upper bound: the name has no surrogate pair that could cost a unit, so
  // the cut must use all the room.
  EXPECT_EQ(kBalloonBodyLimit, fitted.size());
  EXPECT_TRUE(fitted.ends_with(kEllipsis + other_lines));
  EXPECT_TRUE(fitted.starts_with(L"xxxxxxxx"));
}

// 63 units fit. One more leaves 62 and the ellipsis; with a pair at units 62 and 63 the cut falls
// back to 61, so that no lone surrogate remains.
TEST(BalloonTextTest, LongTitleIsCutWithAnEllipsis) {
  const FitCase cases[] = {
      {"short", L"\u901a\u77e5\u30c6\u30b9\u30c8", L"\u901a\u77e5\u30c6\u30b9\u30c8"},
      {"at the limit", std::wstring(63, L't'), std::wstring(63, L't')},
      {"one over", std::wstring(64, L't'), std::wstring(62, L't') + kEllipsis},
      {"pair at the cut", std::wstring(61, L't') + kSmile + L"tt",
       std::wstring(61, L't') + kEllipsis},
  };
  for (const FitCase& fit : cases) {
    SCOPED_TRACE(fit.name);
    EXPECT_EQ(fit.fitted, FitBalloonTitle(fit.text));
  }
}

TEST(BalloonTextTest, BalloonCarriesFittedTextsAndSilenceAsNoSound) {
  const struct {
    bool silent;
    DWORD flags;
  } cases[] = {{false, NIIF_INFO}, {true, NIIF_INFO | NIIF_NOSOUND}};
  for (const auto& balloon : cases) {
    SCOPED_TRACE(balloon.silent);
    const NOTIFYICONDATAW data = BalloonData(nullptr, std::wstring(70, L't'),
                                             std::wstring(300, L'b') + L"\nend", balloon.silent);
    // Only the balloon fields are marked as set, so applying this data leaves the icon's image and
    // callback message alone.
    EXPECT_EQ(static_cast<UINT>(NIF_INFO), data.uFlags);
    EXPECT_EQ(balloon.flags, data.dwInfoFlags);
    EXPECT_EQ(std::wstring(62, L't') + kEllipsis, data.szInfoTitle);
    // The last line and its break take 4 units and the ellipsis 1, so 250 of the 300 letters
    // remain in a body of 255.
    EXPECT_EQ(std::wstring(250, L'b') + kEllipsis + L"\nend", data.szInfo);
  }
}

}  // namespace
}  // namespace tallowin::components
