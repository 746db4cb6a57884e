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
  List() : ui(theme, testTextEngine(), [this] { return build(); }) { ui.resize(320, 300, 1); }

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
  // The entry just above the view is built too, for the keyboard to move onto.
  EXPECT_EQ(visibleTexts().at(1), "file-17.xlsx");
  EXPECT_LE(built, 8u);
  ui.wheel({100, 100}, 1e12f);  // past the end: stops at the last entry
  ui.renderFrame();
  const std::string lastEntry = "file-" + std::to_string(GetParam() - 1) + ".xlsx";
  EXPECT_EQ(visibleTexts().back(), lastEntry);
  ui.wheel({100, 100}, -1e12f);
  ui.renderFrame();
  EXPECT_EQ(visibleTexts().front(), "file-0.xlsx");
}

INSTANTIATE_TEST_SUITE_P(Lengths, List, ::testing::Values(std::size_t{40}, std::size_t{100000}));

TEST_P(List, TheScrollbarSizesItsThumbByTheShareInViewAndFollowsTheOffset) {
  ui.renderFrame();
  const ScrollBar* bar = last->scrollBar();
  ASSERT_NE(bar, nullptr);
  const float content = static_cast<float>(GetParam()) * 57 - 1;
  EXPECT_FLOAT_EQ(bar->thumbLength(), std::max(24.0f, 300 * 300 / content));
  EXPECT_FLOAT_EQ(bar->thumbTop(), 0);
  // The entries (16 pixels of padding on either side of their text) give the scrollbar its width.
  EXPECT_FLOAT_EQ(ui.semantics().children.front().bounds.width, 320 - ScrollBar::kWidth - 32);

  ui.wheel({100, 100}, 1e12f);
  ui.renderFrame();
  EXPECT_FLOAT_EQ(last->scrollBar()->thumbTop(), 300 - last->scrollBar()->thumbLength());
}

TEST_P(List, DraggingTheThumbScrollsAndAPressOnTheTrackPages) {
  ui.renderFrame();
  const float length = last->scrollBar()->thumbLength();
  const float x = 320 - ScrollBar::kWidth / 2;
  // Grabbed in its middle and moved 100 pixels down.
  ui.pointerDown({x, length / 2});
  ui.pointerMove({x, length / 2 + 100});
  ui.pointerUp({x, length / 2 + 100});
  ui.renderFrame();
  EXPECT_NEAR(last->offset(), 100 / (300 - length) * last->maxOffset(), 0.5f);
  EXPECT_NEAR(last->scrollBar()->thumbTop(), 100, 0.5f);

  // A press below the thumb moves a page down; one above it a page back.
  const float before = last->offset();
  ui.pointerDown({x, 295});
  ui.pointerUp({x, 295});
  ui.renderFrame();
  EXPECT_NEAR(last->offset(), before + 270, 0.5f);
  ui.pointerDown({x, 2});
  ui.pointerUp({x, 2});
  ui.renderFrame();
  EXPECT_NEAR(last->offset(), before, 0.5f);
}

TEST(ShortList, HasNoScrollbarAndItsEntriesTakeTheWholeWidth) {
  const Theme theme = Theme::light(Color::rgb(0x1e6fd9));
  std::shared_ptr<ListView> list;
  Ui ui(theme, testTextEngine(), [&] {
    list = std::make_shared<ListView>("files", 3, 56, [](std::size_t i) {
      return make<Text>("file-" + std::to_string(i), TextStyle{});
    });
    return list;
  });
  ui.resize(320, 300, 1);
  ui.renderFrame();
  EXPECT_EQ(list->scrollBar(), nullptr);
  EXPECT_FLOAT_EQ(ui.semantics().children.front().bounds.width, 320);
}
