#include "ui/list_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ui/tests/test_font.h"
#include "ui/ui.h"

using namespace tallowin::ui;

namespace {

// A 300-high view holding a list of `count` 56-high text entries.
class List : public ::testing::TestWithParam<std::size_t> {
 protected:
  List() : ui(theme, Font::fromFile(testFontPath()), [this] { return build(); }) {
    ui.resize(320, 300, 1);
  }

  WidgetPtr build() {
    TextStyle style;
    style.color = theme.colors.onSurface;
    auto list = std::make_shared<ListView>("files", GetParam(), 56, [&, style](std::size_t i) {
      ++built;
      return make<Padding>(EdgeInsets::symmetric(16, 8),
                           make<Text>("file-" + std::to_string(i) + ".xlsx", style));
    });
    last = list;
    return list;
  }

  std::vector<std::string> visibleTexts() const {
    std::vector<std::string> texts;
    for (const SemanticNode& node : ui.semantics().children) {
      texts.push_back(node.semantics.label);
    }
    return texts;
  }

  Theme theme = Theme::light(Color::rgb(0x1e6fd9));
  std::size_t built = 0;
  std::shared_ptr<ListView> last;
  Ui ui;
};

}  // namespace

TEST_P(List, BuildsOnlyTheEntriesInViewWithDividersBetween) {
  ui.renderFrame();
  EXPECT_LE(built, 7u);  // 300 / 57 rounded up, and one more
  EXPECT_EQ(visibleTexts().front(), "file-0.xlsx");
  // The first divider: one device pixel right below the first entry.
  EXPECT_EQ(ui.pixmap().colorAt(100, 56), theme.colors.outlineVariant);
  EXPECT_EQ(ui.pixmap().colorAt(100, 57), theme.colors.surface);
  EXPECT_EQ(ui.pixmap().colorAt(100, 55), theme.colors.surface);
}

TEST_P(List, WheelScrollsWithinTheContent) {
  ui.renderFrame();
  ui.wheel({100, 100}, 57 * 17 + 10);
  ASSERT_TRUE(ui.frameRequested());
  built = 0;
  ui.renderFrame();
  EXPECT_EQ(visibleTexts().front(), "file-17.xlsx");
  EXPECT_LE(built, 7u);
  ui.wheel({100, 100}, 1e12f);  // past the end: stops at the last entry
  ui.renderFrame();
  const std::string lastEntry = "file-" + std::to_string(GetParam() - 1) + ".xlsx";
  EXPECT_EQ(visibleTexts().back(), lastEntry);
  ui.wheel({100, 100}, -1e12f);
  ui.renderFrame();
  EXPECT_EQ(visibleTexts().front(), "file-0.xlsx");
}

INSTANTIATE_TEST_SUITE_P(Lengths, List, ::testing::Values(std::size_t{40}, std::size_t{100000}));
