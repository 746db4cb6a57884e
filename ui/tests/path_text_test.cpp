/*
 * Checks how long file paths are shortened, first in shortenPathMiddle through a table of cases,
 * then in the PathText widget, laid out by a real Ui in a box of fixed width.
 */
#include "ui/path_text.h"

#include <gtest/gtest.h>

#include "ui/tests/test_font.h"
#include "ui/ui.h"

using namespace tallowin::ui;

namespace {

TEST(ShortenPathMiddle, KeepsTheStartAndTheLastPart) {
  const struct {
    const char* path;
    std::size_t keep;
    const char* shortened;
  } cases[] = {
      {"C:\\a\\b\\c\\report.xlsx", 4, "C:\\a…\\report.xlsx"},
      {"C:\\a\\b\\c\\report.xlsx", 0, "…\\report.xlsx"},
      {"\\\\fs01\\共有\\議事録.txt", 8, "\\\\fs01\\共…\\議事録.txt"},  // whole code points
      {"C:/x/y.txt", 99, "C:/x…/y.txt"},
      {"noseparator.txt", 3, "…noseparator.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shortenPathMiddle(c.path, c.keep), c.shortened) << c.path;
  }
}

// One path in a box of a given width.
struct Shown {
  std::string text;
  std::string tooltip;
};

Shown showPath(const std::string& path, float width) {
  const Theme theme = Theme::light(Color::rgb(0x1e6fd9));
  std::shared_ptr<PathText> line;
  // The builder sets line, so the frame below has to be rendered before line is read.
  Ui ui(theme, testTextEngine(), [&] {
    TextStyle style;
    style.size = 14;
    line = std::make_shared<PathText>(path, style);
    return make<Align>(Alignment::topLeft(), make<SizedBox>(width, 30, line));
  });
  ui.resize(600, 100, 1);
  ui.renderFrame();
  return {line->shown(), line->tooltip()};
}

TEST(PathText, ALongPathGivesWayInTheMiddleAndShowsWholeInItsTooltip) {
  const std::string deep =
      "\\\\fileserver01\\部署共有\\プロジェクト\\2026年度\\会議\\第3四半期\\議事録.txt";
  const Shown narrow = showPath(deep, 260);
  EXPECT_TRUE(narrow.text.starts_with("\\\\fileserver01")) << narrow.text;
  EXPECT_TRUE(narrow.text.ends_with("…\\議事録.txt")) << narrow.text;
  EXPECT_EQ(narrow.tooltip, deep);

  const Shown wide = showPath("C:\\a.txt", 260);
  EXPECT_EQ(wide.text, "C:\\a.txt");
  // A path that fits gets no tooltip, since nothing is hidden.
  EXPECT_EQ(wide.tooltip, "");
}

}  // namespace
