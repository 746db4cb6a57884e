/*
 * Clicks and hovers over a small row of controls in a Ui and checks the pixels drawn, the
 * semantics reported and the state left in the fixture. That state belongs to the fixture: a click
 * calls back into it, and the next renderFrame rebuilds the tree from it through build(). A test
 * therefore renders a frame after input before it looks at the redrawn controls. Positions are
 * written as sums that start from the 16 of padding.
 */
#include "ui/controls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_output.h"
#include "ui/tests/test_font.h"
#include "ui/ui.h"

using namespace tallowin::ui;

namespace {

constexpr Color kGreen = Color::rgb(0x2e7d32);

// A row of a switch, a chip and a delete button over a divider, at (16, 16); the switch state
// lives here, as an application's would, and the tree is rebuilt from it.
class Controls : public ::testing::Test {
 protected:
  Controls() : ui(theme, testTextEngine(), [this] { return build(); }) {
    ui.resize(400, 120, 1);
    ui.renderFrame();
  }

  WidgetPtr build() {
    FlexOptions row;
    row.mainSize = MainAxisSize::Min;
    row.spacing = 16;
    FlexOptions column;
    column.axis = Axis::Vertical;
    column.crossAlignment = CrossAxisAlignment::Stretch;
    return make<Padding>(
        EdgeInsets::all(16),
        make<Flex>(column, std::vector<WidgetPtr>{
                               make<Flex>(row,
                                          std::vector<WidgetPtr>{
                                              make<Switch>(on, [this](bool value) { on = value; }),
                                              make<Chip>(kGreen, "監視中"),
                                              make<IconButton>(Icon::DeleteOutline,
                                                               theme.colors.onSurfaceVariant,
                                                               "登録解除", [this] { ++deletes; })}),
                               make<SizedBox>(-1, 16), make<Divider>()}));
  }

  Theme theme = Theme::light(Color::rgb(0x1e6fd9));
  bool on = true;
  int deletes = 0;
  // Declared last so that theme, on and deletes are initialised before the constructor hands Ui
  // the theme and a callback that reads them.
  Ui ui;
};

}  // namespace

TEST_F(Controls, SwitchTogglesThroughTheApplicationsStateAndReportsIt) {
  EXPECT_EQ(ui.pixmap().colorAt(16 + 4, 16 + 16), theme.colors.primary);  // the "on" track
  ASSERT_EQ(ui.semantics().children.at(0).semantics.checked, std::optional<bool>(true));
  ui.pointerDown({16 + 10, 16 + 16});
  ui.pointerUp({16 + 10, 16 + 16});
  // The callback has run by the time pointerUp returns, so the flag is checked before a frame is
  // drawn; semantics and pixels wait for renderFrame.
  EXPECT_FALSE(on);
  EXPECT_TRUE(ui.frameRequested());
  ui.renderFrame();
  EXPECT_EQ(ui.semantics().children.at(0).semantics.checked, std::optional<bool>(false));
  EXPECT_NE(ui.pixmap().colorAt(16 + 4, 16 + 16), theme.colors.primary);
}

TEST_F(Controls, ChipDotDividerAndIconButton) {
  const SemanticNode tree = ui.semantics();
  // Stops the test here on a wrong count, since the indexing below is unchecked. The row, padding
  // and divider add no nodes of their own.
  ASSERT_EQ(tree.children.size(), 3u);
  const Rect chip = tree.children[1].bounds;
  EXPECT_EQ(tree.children[1].semantics.label, "監視中");
  EXPECT_EQ(ui.pixmap().colorAt(static_cast<int>(chip.x + 16), static_cast<int>(chip.y + 16)),
            kGreen);
  const SemanticNode& remove = tree.children[2];
  EXPECT_EQ(remove.semantics.role, Role::Button);
  EXPECT_EQ(remove.semantics.label, "登録解除");
  ui.pointerMove({remove.bounds.x + 20, remove.bounds.y + 20});
  EXPECT_EQ(ui.cursor(), Cursor::Hand);
  ui.pointerDown({remove.bounds.x + 20, remove.bounds.y + 20});
  ui.pointerUp({remove.bounds.x + 20, remove.bounds.y + 20});
  EXPECT_EQ(deletes, 1);
  // The divider: one device pixel of the outline colour across the width, below the row.
  const int dividerY = 16 + 40 + 16;
  // 16 of padding, 40 of row and 16 of gap put the divider at y = 72; y = 73 must be page again,
  // so a thicker line fails.
  EXPECT_EQ(ui.pixmap().colorAt(200, dividerY), theme.colors.outlineVariant);
  EXPECT_EQ(ui.pixmap().colorAt(200, dividerY + 1), theme.colors.surface);
  ui.renderFrame();
  EXPECT_TRUE(ui.pixmap().writePng(picturePath("controls_sample.png")));
}
