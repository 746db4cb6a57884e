// The keyboard over a long list, a drop-down's menu and a dialog: where the focus goes, and that
// the list follows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/controls.h"
#include "ui/drop_down.h"
#include "ui/list_view.h"
#include "ui/overlay.h"
#include "ui/tests/test_font.h"
#include "ui/ui.h"

using namespace tallowin::ui;

namespace {

// A button above a 260-high list of 56-high entries: a switch, a name and a delete button each,
// keyed by the file they stand for; removing one takes it out of the list.
class Keyboard : public ::testing::Test {
 protected:
  Keyboard() : ui(theme, testTextEngine(), [this] { return build(); }) {
    for (int i = 0; i < 40; ++i) {
      files.push_back("file-" + std::to_string(i));
    }
    ui.resize(320, 300, 1);
    ui.renderFrame();
  }

  WidgetPtr build() {
    auto list = make<ListView>("files", files.size(), 56, [this](std::size_t i) {
      const std::string name = files.at(i);
      FlexOptions row;
      row.spacing = 8;
      auto entry = make<Flex>(
          row, std::vector<WidgetPtr>{
                   make<Switch>(
                       true, [](bool) {}, name + " を監視"),
                   make<Expanded>(make<Text>(name, TextStyle{})),
                   make<IconButton>(Icon::DeleteOutline, theme.colors.onSurfaceVariant,
                                    "削除: " + name, [this, name] { std::erase(files, name); })});
      entry->key = name;
      return entry;
    });
    FlexOptions column;
    column.axis = Axis::Vertical;
    column.crossAlignment = CrossAxisAlignment::Stretch;
    return make<Flex>(
        column, std::vector<WidgetPtr>{
                    make<SizedBox>(kUnbounded, 40,
                                   make<Button>(ButtonKind::Outlined, "上", std::nullopt, [] {})),
                    make<Expanded>(std::move(list))});
  }

  // Presses a key and draws the frame it asks for.
  void press(Key key, bool shift = false) {
    ui.keyDown(key, shift);
    ui.renderFrame();
  }

  // The label of the focused control, found by where it is.
  std::string focusedLabel() const {
    const std::optional<Rect> at = ui.boundsOf(ui.interaction().focused);
    if (!at) {
      return {};
    }
    std::string label;
    std::function<void(const SemanticNode&)> walk = [&](const SemanticNode& node) {
      if (node.bounds.x == at->x && node.bounds.y == at->y && !node.semantics.label.empty()) {
        label = node.semantics.label;
      }
      for (const SemanticNode& child : node.children) {
        walk(child);
      }
    };
    walk(ui.semantics());
    return label;
  }

  // Whether the focused control shows whole inside the list's part of the view.
  bool focusedInView() const {
    const std::optional<Rect> at = ui.boundsOf(ui.interaction().focused);
    return at && at->y >= 40 && at->bottom() <= 300;
  }

  Theme theme = Theme::light(Color::rgb(0x1e6fd9));
  std::vector<std::string> files;
  Ui ui;
};

TEST_F(Keyboard, TabReachesEntriesBelowTheFoldAndTheListFollows) {
  for (int i = 0; i < 1 + 2 * 12; ++i) {  // the button, then twelve entries' two controls
    press(Key::Tab);
    ASSERT_TRUE(i == 0 || focusedInView()) << i;
  }
  EXPECT_EQ(focusedLabel(), "削除: file-11");
  press(Key::Tab, true);
  EXPECT_EQ(focusedLabel(), "file-11 を監視");
  EXPECT_TRUE(focusedInView());
}

TEST_F(Keyboard, ArrowsAndPageKeysMoveBetweenEntriesOnTheSameControl) {
  press(Key::Tab);
  press(Key::Tab);
  press(Key::Tab);
  ASSERT_EQ(focusedLabel(), "削除: file-0");
  const auto perPage = static_cast<int>(260 / 57);
  const struct {
    Key key;
    std::string focused;
  } steps[] = {
      {Key::Down, "削除: file-1"},
      {Key::Down, "削除: file-2"},
      {Key::Up, "削除: file-1"},
      {Key::End, "削除: file-39"},
      {Key::Down, "削除: file-39"},  // stays at the end
      {Key::PageUp, "削除: file-" + std::to_string(39 - perPage)},
      {Key::Home, "削除: file-0"},
      {Key::Up, "削除: file-0"},
      {Key::PageDown, "削除: file-" + std::to_string(perPage)},
  };
  for (const auto& step : steps) {
    press(step.key);
    EXPECT_EQ(focusedLabel(), step.focused);
    EXPECT_TRUE(focusedInView()) << step.focused;
    EXPECT_TRUE(ui.interaction().focusVisible);
  }
}

TEST_F(Keyboard, AfterARemovalTheFocusIsOnTheNeighboursSwitchNotItsDeleteButton) {
  press(Key::End);  // nothing focused: End goes to the last entry's first control
  EXPECT_EQ(focusedLabel(), "file-39 を監視");
  press(Key::Home);
  press(Key::Down);
  press(Key::Down);
  press(Key::Down);
  press(Key::Tab);
  ASSERT_EQ(focusedLabel(), "削除: file-3");
  press(Key::Enter);
  EXPECT_EQ(files.size(), 39u);
  EXPECT_EQ(focusedLabel(), "file-4 を監視");

  // The last entry: the focus goes to the one before it.
  press(Key::End);
  press(Key::Tab);
  ASSERT_EQ(focusedLabel(), "削除: file-39");
  press(Key::Enter);
  EXPECT_EQ(focusedLabel(), "file-38 を監視");
  EXPECT_TRUE(focusedInView());
}

TEST_F(Keyboard, ScrollingAwayWithTheWheelKeepsTheFocusWhereItWas) {
  press(Key::Tab);
  press(Key::Tab);
  const std::string focused = ui.interaction().focused;
  ui.wheel({100, 200}, 57 * 20);
  ui.renderFrame();
  EXPECT_EQ(ui.interaction().focused, focused);
  press(Key::Down);  // the list comes back to it
  EXPECT_EQ(focusedLabel(), "file-1 を監視");
}

// A drop-down and a button that opens a dialog of two actions.
class Layers : public ::testing::Test {
 protected:
  Layers() : ui(theme, testTextEngine(), [this] { return build(); }) {
    ui.resize(480, 400, 1);
    ui.renderFrame();
  }

  WidgetPtr build() {
    FlexOptions column;
    column.axis = Axis::Vertical;
    column.mainSize = MainAxisSize::Min;
    Ui* toolkit = &ui;
    return make<Align>(
        Alignment::topLeft(),
        make<Flex>(
            column,
            std::vector<WidgetPtr>{
                make<DropDown>(std::vector<std::string>{"5 秒", "10 秒", "30 秒", "60 秒"}, chosen,
                               [this](std::size_t i) { chosen = i; }),
                make<Button>(ButtonKind::Outlined, "設定", std::nullopt, [this, toolkit] {
                  toolkit->showModal([this, toolkit] {
                    return make<DialogCard>(
                        theme, "設定", make<Text>("本文", TextStyle{}),
                        std::vector<WidgetPtr>{
                            make<Button>(ButtonKind::Text, "キャンセル", std::nullopt,
                                         [this, toolkit] {
                                           ++cancelled;
                                           toolkit->closeModal();
                                         }),
                            make<Button>(ButtonKind::Filled, "保存", std::nullopt, [this, toolkit] {
                              ++saved;
                              toolkit->closeModal();
                            })});
                  });
                })}));
  }

  void press(Key key) {
    ui.keyDown(key);
    ui.renderFrame();
  }

  // The label of the focused node, looked up in the semantic view by its bounds.
  std::string focusedLabel() const {
    const std::optional<Rect> at = ui.boundsOf(ui.interaction().focused);
    std::string label;
    std::function<void(const SemanticNode&)> walk = [&](const SemanticNode& node) {
      if (at && node.bounds.x == at->x && node.bounds.y == at->y) {
        label = node.semantics.label;
      }
      for (const SemanticNode& child : node.children) {
        walk(child);
      }
    };
    walk(ui.semantics());
    return label;
  }

  Theme theme = Theme::light(Color::rgb(0x1e6fd9));
  std::optional<std::size_t> chosen = 1;
  int cancelled = 0;
  int saved = 0;
  Ui ui;
};

TEST_F(Layers, TheMenuOpensOnItsChoiceArrowsGoRoundAndTheFocusComesBack) {
  press(Key::Tab);
  const std::string field = ui.interaction().focused;
  press(Key::Enter);
  EXPECT_EQ(focusedLabel(), "10 秒");
  const struct {
    Key key;
    const char* focused;
  } steps[] = {{Key::Down, "30 秒"}, {Key::Down, "60 秒"}, {Key::Down, "5 秒"},
               {Key::Up, "60 秒"},   {Key::Home, "5 秒"},  {Key::End, "60 秒"}};
  for (const auto& step : steps) {
    press(step.key);
    EXPECT_EQ(focusedLabel(), step.focused);
  }
  press(Key::Enter);
  EXPECT_EQ(chosen, 3u);
  EXPECT_FALSE(ui.hasModal());
  EXPECT_EQ(ui.interaction().focused, field);
  EXPECT_TRUE(ui.interaction().focusVisible);
}

TEST_F(Layers, ADialogTakesTheFocusAndGivesItBackToItsOpener) {
  press(Key::Tab);
  press(Key::Tab);
  const std::string opener = ui.interaction().focused;
  ASSERT_EQ(focusedLabel(), "設定");
  press(Key::Enter);
  ASSERT_TRUE(ui.hasModal());
  EXPECT_EQ(focusedLabel(), "キャンセル");
  press(Key::Escape);
  EXPECT_FALSE(ui.hasModal());
  EXPECT_EQ(ui.interaction().focused, opener);

  // Opened again and left with nothing focused (a click on its card): Enter does nothing.
  press(Key::Enter);
  ASSERT_TRUE(ui.hasModal());
  const SemanticNode tree = ui.semantics();
  std::function<const SemanticNode*(const SemanticNode&)> dialog =
      [&](const SemanticNode& node) -> const SemanticNode* {
    if (node.semantics.role == Role::Dialog) {
      return &node;
    }
    for (const SemanticNode& child : node.children) {
      if (const SemanticNode* found = dialog(child)) {
        return found;
      }
    }
    return nullptr;
  };
  const SemanticNode* card = dialog(tree);
  ASSERT_NE(card, nullptr);
  ui.pointerDown({card->bounds.x + 20, card->bounds.y + 40});
  ui.pointerUp({card->bounds.x + 20, card->bounds.y + 40});
  ui.renderFrame();
  press(Key::Enter);
  EXPECT_TRUE(ui.hasModal());
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(saved, 0);
}

}  // namespace
