// The keyboard on the real main screen and its settings dialog: the list follows the focus, the
// arrows move between entries, a removal never hands the focus to another delete button, and the
// dialog takes the focus and gives it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "desktop_fixture.h"

using namespace tallowin::app;
using namespace tallowin::app::testing;
using tallowin::ui::Key;
using tallowin::ui::Role;
using tallowin::ui::SemanticNode;

namespace {

class HomeKeyboard : public ::testing::Test, public DesktopFixture {
 protected:
  // Starts with `count` watched files, file-0.txt to file-<count - 1>.txt.
  void start(int count) {
    std::string json = R"({"interval":10,"targets":[)";
    for (int i = 0; i < count; ++i) {
      json += std::string(i ? "," : "") + R"({"path":"C:\\share\\file-)" + std::to_string(i) +
              R"(.txt"})";
    }
    fs.files[MemoryFileSystem::kSettings] = json + "]}";
    state->create();
    loop.runUntilIdle();
    ui.renderFrame();
  }

  // Presses a key, lets what it started run, and draws the frame it asks for.
  void press(Key key, bool shift = false) {
    ui.keyDown(key, shift);
    loop.runUntilIdle();
    ui.renderFrame();
  }

  // The first node of the current frame that `matches`, in tree order.
  std::optional<SemanticNode> find(const std::function<bool(const SemanticNode&)>& matches) const {
    std::optional<SemanticNode> found;
    std::function<void(const SemanticNode&)> walk = [&](const SemanticNode& node) {
      if (found) {
        return;
      }
      if (matches(node)) {
        found = node;
        return;
      }
      for (const SemanticNode& child : node.children) {
        walk(child);
      }
    };
    walk(ui.semantics());
    return found;
  }
  std::optional<SemanticNode> focusedNode() const {
    return find([](const SemanticNode& node) { return node.focused; });
  }
  std::string focusedLabel() const {
    const auto node = focusedNode();
    return node ? node->semantics.label : "";
  }

  // Whether the focused control shows whole inside the list's part of the window.
  bool focusedInList() const {
    const auto focused = focusedNode();
    const auto list =
        find([](const SemanticNode& node) { return node.semantics.role == Role::List; });
    return focused && list && focused->bounds.y >= list->bounds.y &&
           focused->bounds.bottom() <= list->bounds.bottom();
  }

  // Tabs until the focus is on `label`; false when it never gets there.
  bool tabTo(const std::string& label) {
    for (int i = 0; i < 200; ++i) {
      if (focusedLabel() == label) {
        return true;
      }
      press(Key::Tab);
    }
    return false;
  }

  bool watches(const std::string& name) const {
    return std::any_of(state->targets.begin(), state->targets.end(),
                       [&](const auto& target) { return target->name() == name; });
  }
};

}  // namespace

TEST_F(HomeKeyboard, TabReachesAnEntryBelowTheFoldAndTheListFollowsIt) {
  start(30);
  ASSERT_TRUE(tabTo("file-0.txt を監視"));
  for (int i = 0; i < 2 * 12; ++i) {  // each entry's switch and delete button
    press(Key::Tab);
    ASSERT_TRUE(focusedInList()) << focusedLabel();
  }
  EXPECT_EQ(focusedLabel(), "file-12.txt を監視");
  press(Key::Tab, true);
  EXPECT_EQ(focusedLabel(), "登録解除: file-11.txt");
  EXPECT_TRUE(focusedInList());
}

TEST_F(HomeKeyboard, ArrowsHomeEndAndPagesMoveBetweenEntriesOnTheSameControl) {
  start(30);
  ASSERT_TRUE(tabTo("登録解除: file-0.txt"));
  press(Key::Down);
  EXPECT_EQ(focusedLabel(), "登録解除: file-1.txt");
  press(Key::End);
  EXPECT_EQ(focusedLabel(), "登録解除: file-29.txt");
  EXPECT_TRUE(focusedInList());
  press(Key::PageUp);
  const std::string paged = focusedLabel();
  EXPECT_NE(paged, "登録解除: file-29.txt");
  EXPECT_EQ(paged.rfind("登録解除: file-", 0), 0u) << paged;
  EXPECT_TRUE(focusedInList());
  press(Key::Home);
  EXPECT_EQ(focusedLabel(), "登録解除: file-0.txt");
  press(Key::Up);  // nothing above the first entry
  EXPECT_EQ(focusedLabel(), "登録解除: file-0.txt");
}

TEST_F(HomeKeyboard, EnterOnADeleteButtonRemovesOneEntryAndTheFocusGoesToTheNextSwitch) {
  start(6);
  ASSERT_TRUE(tabTo("登録解除: file-3.txt"));
  press(Key::Enter);
  EXPECT_FALSE(watches("file-3.txt"));
  EXPECT_EQ(state->targets.size(), 5u);
  const auto focused = focusedNode();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->semantics.role, Role::Switch);
  EXPECT_EQ(focused->semantics.label, "file-4.txt を監視");
  // One more Enter, as a key held down too long, toggles that switch: no entry goes.
  press(Key::Enter);
  EXPECT_EQ(state->targets.size(), 5u);

  // The last entry's neighbour is the one before it.
  ASSERT_TRUE(tabTo("登録解除: file-5.txt"));
  press(Key::Enter);
  EXPECT_FALSE(watches("file-5.txt"));
  EXPECT_EQ(focusedLabel(), "file-4.txt を監視");
}

TEST_F(HomeKeyboard, TheSettingsDialogTakesTheFocusAndTheDropDownGoesByArrows) {
  start(2);
  ASSERT_TRUE(tabTo("設定"));
  press(Key::Enter);
  ASSERT_TRUE(ui.hasModal());
  EXPECT_EQ(focusedLabel(), "監視間隔: 10 秒");  // its first control

  // The menu opens on the current choice; the arrows go round it.
  press(Key::Enter);
  EXPECT_EQ(focusedLabel(), "監視間隔: 10 秒");
  EXPECT_EQ(focusedNode()->semantics.role, Role::MenuItem);
  press(Key::Down);
  EXPECT_EQ(focusedLabel(), "監視間隔: 30 秒");
  press(Key::Down);
  press(Key::Down);  // past the last choice, round to the first
  EXPECT_EQ(focusedLabel(), "監視間隔: 5 秒");
  press(Key::Up);
  press(Key::Up);
  EXPECT_EQ(focusedLabel(), "監視間隔: 30 秒");
  press(Key::Enter);
  EXPECT_EQ(focusedLabel(), "監視間隔: 30 秒");
  EXPECT_EQ(focusedNode()->semantics.role, Role::ComboBox);

  // Escape closes the dialog without saving, and the focus is back on the gear.
  press(Key::Escape);
  EXPECT_FALSE(ui.hasModal());
  EXPECT_EQ(focusedLabel(), "設定");
  EXPECT_EQ(state->interval, 10);
}
