/*
 * Opens and closes a drop-down by pointer and by keyboard, and reads the outcome from the
 * semantics tree, from hasModal() and from the index kept in the fixture. Choosing an item calls
 * back to set that index, and the next frame rebuilds the field with the new label. Nodes are
 * looked up by role, so the tests do not depend on how deep the field or the menu sits in the
 * tree.
 */
#include "ui/drop_down.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "test_output.h"
#include "ui/tests/test_font.h"
#include "ui/ui.h"

using namespace tallowin::ui;

namespace {

// Walks depth first, a parent before its children, so the matches keep the tree's order and
// items[2] is the third interval. The nodes are copies and outlive the tree they came from.
std::vector<SemanticNode> nodesOf(const SemanticNode& node, Role role) {
  std::vector<SemanticNode> found;
  std::function<void(const SemanticNode&)> walk = [&](const SemanticNode& n) {
    if (n.semantics.role == role) {
      found.push_back(n);
    }
    for (const SemanticNode& child : n.children) {
      walk(child);
    }
  };
  walk(node);
  return found;
}

// A drop-down of four intervals at (16, 16); the choice lives here, as the application's would.
class Choice : public ::testing::Test {
 protected:
  Choice() : ui(theme, testTextEngine(), [this] { return screen(); }) {
    ui.resize(480, 400, 1);
    ui.renderFrame();
  }

  WidgetPtr screen() {
    return make<Align>(
        Alignment::topLeft(),
        make<Padding>(EdgeInsets::all(16),
                      make<DropDown>(std::vector<std::string>{"5 秒", "10 秒", "30 秒", "60 秒"},
                                     selected, [this](std::size_t i) { selected = i; })));
  }

  // Renders after the release so that the checks that follow see the menu opened or closed.
  void click(Point at) {
    ui.pointerDown(at);
    ui.pointerUp(at);
    ui.renderFrame();
  }

  Theme theme = Theme::light(Color::rgb(0x1e6fd9));
  std::optional<std::size_t> selected = 1;
  Ui ui;
};

}  // namespace

TEST_F(Choice, OpensAMenuBelowTheFieldAndTakesTheChoice) {
  EXPECT_EQ(nodesOf(ui.semantics(), Role::ComboBox).at(0).semantics.label, "10 秒");
  click({40, 40});
  ASSERT_TRUE(ui.hasModal());
  EXPECT_EQ(ui.pixmap().colorAt(470, 390), theme.colors.surface);  // a menu does not dim
  const std::vector<SemanticNode> items = nodesOf(ui.semantics(), Role::MenuItem);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_GE(items[0].bounds.y, 16 + 48);
  EXPECT_EQ(items[1].semantics.checked, std::optional<bool>(true));
  EXPECT_TRUE(ui.pixmap().writePng(picturePath("drop_down_open.png")));

  click({items[2].bounds.x + 20, items[2].bounds.y + 10});
  EXPECT_EQ(selected, std::optional<std::size_t>(2));
  EXPECT_FALSE(ui.hasModal());
  EXPECT_EQ(nodesOf(ui.semantics(), Role::ComboBox).at(0).semantics.label, "30 秒");
}

TEST_F(Choice, ClosingWithoutAChoiceKeepsTheOldOneAndNothingChosenShowsEmpty) {
  click({40, 40});
  click({400, 380});  // outside the menu
  EXPECT_FALSE(ui.hasModal());
  EXPECT_EQ(selected, std::optional<std::size_t>(1));

  selected.reset();  // a stored value that is not on the list
  // The index was changed directly, not through the drop-down's callback, so the test has to ask
  // for the redraw itself.
  ui.requestRedraw();
  ui.renderFrame();
  EXPECT_EQ(nodesOf(ui.semantics(), Role::ComboBox).at(0).semantics.label, "");
  EXPECT_TRUE(ui.keyDown(Key::Tab));
  EXPECT_TRUE(ui.keyDown(Key::Enter));
  ui.renderFrame();
  ASSERT_TRUE(ui.hasModal());
  // Unchecked items must report false, not an absent state.
  for (const SemanticNode& item : nodesOf(ui.semantics(), Role::MenuItem)) {
    EXPECT_EQ(item.semantics.checked, std::optional<bool>(false));
  }
  EXPECT_TRUE(ui.keyDown(Key::Escape));
  EXPECT_FALSE(ui.hasModal());
}
