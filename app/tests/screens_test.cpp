// The main screen and the settings dialog, driven through the toolkit as a user would.
#include <gtest/gtest.h>

#include <functional>

#include "app/screens/settings_dialog.h"
#include "desktop_fixture.h"

using namespace std::chrono_literals;
using namespace tallowin::app;
using namespace tallowin::app::testing;
using tallowin::ui::Role;
using tallowin::ui::SemanticNode;

namespace {

class Screens : public ::testing::Test, public DesktopFixture {
 protected:
  // Renders a frame and returns its semantic view.
  SemanticNode frame() {
    ui.renderFrame();
    return ui.semantics();
  }

  static void collect(const SemanticNode& node, Role role, std::vector<const SemanticNode*>& out) {
    if (node.semantics.role == role) {
      out.push_back(&node);
    }
    for (const SemanticNode& child : node.children) {
      collect(child, role, out);
    }
  }
  // The labels of every node of `role` in the current frame, in tree order.
  std::vector<std::string> labels(Role role) {
    const SemanticNode tree = frame();
    std::vector<const SemanticNode*> nodes;
    collect(tree, role, nodes);
    std::vector<std::string> out;
    for (const SemanticNode* node : nodes) {
      out.push_back(node->semantics.label);
    }
    return out;
  }
  bool shows(Role role, const std::string& label) {
    const std::vector<std::string> all = labels(role);
    return std::find(all.begin(), all.end(), label) != all.end();
  }
  // Clicks the `index`th node of `role` labelled `label` (any label when empty).
  void click(Role role, const std::string& label, std::size_t index = 0) {
    const SemanticNode tree = frame();
    std::vector<const SemanticNode*> nodes;
    collect(tree, role, nodes);
    std::erase_if(nodes, [&](const SemanticNode* n) {
      return !label.empty() && n->semantics.label != label;
    });
    ASSERT_LT(index, nodes.size()) << label;
    const tallowin::ui::Rect b = nodes[index]->bounds;
    const tallowin::ui::Point at{b.x + b.width / 2, b.y + b.height / 2};
    ui.pointerDown(at);
    ui.pointerUp(at);
    loop.runUntilIdle();
  }
  std::optional<bool> switchState(std::size_t index) {
    const SemanticNode tree = frame();
    std::vector<const SemanticNode*> nodes;
    collect(tree, Role::Switch, nodes);
    return nodes.at(index)->semantics.checked;
  }
  void start(const std::string& settings) {
    if (!settings.empty()) {
      fs.files[MemoryFileSystem::kSettings] = settings;
    }
    state->create();
    loop.runUntilIdle();
  }
};

const char* const kEmptyText =
    "監視対象ファイルがありません。\n「ファイル追加」から登録してください。";

}  // namespace

TEST_F(Screens, TheFirstDrawingShowsTheDefaultsUntilTheListIsLoaded) {
  fs.files[MemoryFileSystem::kSettings] = R"({"targets":[{"path":"C:\\a.txt"}]})";
  // Drawn before start-up has loaded anything: defaults.
  EXPECT_TRUE(shows(Role::Text, kEmptyText));
  EXPECT_TRUE(shows(Role::Text, "監視中"));
  EXPECT_TRUE(shows(Role::Button, "監視停止"));
  EXPECT_TRUE(shows(Role::Header, "共有ファイル監視"));
  state->create();
  loop.runUntilIdle();
  EXPECT_FALSE(shows(Role::Text, kEmptyText));
  EXPECT_EQ(labels(Role::ListItem), std::vector<std::string>{"a.txt"});
  // Every control is there and enabled.
  EXPECT_EQ(labels(Role::Button), (std::vector<std::string>{"設定", "ファイル追加", "監視停止",
                                                            "通知テスト", "登録解除: a.txt"}));
}

TEST_F(Screens, EntriesShowTimesStatusAndTheirOwnControls) {
  start(R"({"targets":[{"path":"C:\\Share\\a.xlsx","modified":"2026-12-15T08:00:05.000"},)"
        R"({"path":"\\\\fs01\\b.docx","enabled":false},{"path":"C:\\c.txt"}]})");
  loop.advance(1s);  // past the confirmation of the first file's change
  // The first pass has reached the enabled files; the switched-off one keeps its defaults.
  const std::vector<std::string> text = labels(Role::Text);
  auto has = [&](const std::string& t) {
    return std::find(text.begin(), text.end(), t) != text.end();
  };
  // Each on a line of its own: the path, then the two times.
  for (const char* line :
       {"C:\\Share\\a.xlsx", "最終更新: 1970/01/01 00:00:00", "最終監視: 09:00:00",
        "\\\\fs01\\b.docx", "最終更新: 未取得", "最終監視: —"}) {
    EXPECT_TRUE(has(line)) << line;
  }
  // Each control names the file it acts on.
  EXPECT_EQ(labels(Role::Switch),
            (std::vector<std::string>{"a.xlsx を監視", "b.docx を監視", "c.txt を監視"}));
  EXPECT_EQ(switchState(0), true);
  EXPECT_EQ(switchState(1), false);

  // Switch the first off: saved at once and redrawn.
  const int before = redraws;
  click(Role::Switch, "", 0);
  EXPECT_FALSE(state->targets[0]->enabled);
  EXPECT_GT(redraws, before);
  EXPECT_NE(settingsFile().find(R"("path":"C:\\Share\\a.xlsx","enabled":false)"),
            std::string::npos);

  // Remove the first of three: the others move up, each with its own controls.
  click(Role::Button, "登録解除: a.xlsx");
  EXPECT_EQ(labels(Role::ListItem), (std::vector<std::string>{"b.docx", "c.txt"}));
  EXPECT_EQ(switchState(0), false);
  click(Role::Switch, "", 0);
  EXPECT_TRUE(state->targets[0]->enabled);
  EXPECT_EQ(state->targets[0]->path, "\\\\fs01\\b.docx");
  click(Role::Button, "登録解除: c.txt");
  click(Role::Button, "登録解除: b.docx");
  EXPECT_TRUE(shows(Role::Text, kEmptyText));
  EXPECT_EQ(settingsFile(), R"({"interval":10,"sound":true,"targets":[]})");
}

TEST_F(Screens, StatusColoursAndTheChip) {
  EXPECT_EQ(_color("正常監視中"), chipColor(true));
  const tallowin::ui::Color colours[] = {_color("正常監視中"), _color("接続エラー"),
                                         _color("接続待機中"), _color("")};
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      EXPECT_NE(colours[i], colours[j]) << i << " " << j;
    }
  }
  EXPECT_EQ(_color("other"), chipColor(false));

  start("");
  click(Role::Button, "監視停止");
  EXPECT_FALSE(state->running);
  EXPECT_TRUE(shows(Role::Text, "停止中"));
  EXPECT_TRUE(shows(Role::Button, "監視開始"));
  click(Role::Button, "監視開始");
  EXPECT_TRUE(shows(Role::Text, "監視中"));
  click(Role::Button, "通知テスト");
  EXPECT_TRUE(logHas("notification.show 通知テスト"));
}

TEST_F(Screens, InHighContrastStatusesAndTheChipAreInTheTextColourAndComeBackAfter) {
  using tallowin::ui::Color;
  start(R"({"targets":[{"path":"C:\\a.txt"},{"path":"\\\\gone\\b.txt"}]})");
  loop.advance(5s);
  ASSERT_TRUE(shows(Role::Text, "正常監視中"));
  auto count = [&](Color colour) {
    ui.renderFrame();
    int n = 0;
    const tallowin::ui::Pixmap& frame = ui.pixmap();
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) {
        n += frame.colorAt(x, y) == colour;
      }
    }
    return n;
  };
  const Color green = _color("正常監視中");
  EXPECT_GT(count(green), 20);

  // Windows' "High Contrast Black": the meaning is in the words, the colours are the system's.
  const tallowin::ui::SystemColors black{
      Color::rgb(0x000000), Color::rgb(0xffffff), Color::rgb(0x1aebff), Color::rgb(0x000000),
      Color::rgb(0x3ff23f), Color::rgb(0x000000), Color::rgb(0xffffff)};
  ui.setTheme(App::theme(black));
  EXPECT_EQ(count(green), 0);
  EXPECT_EQ(count(_color("接続待機中")) + count(_color("接続エラー")), 0);
  EXPECT_GT(count(black.windowText), 200);
  EXPECT_TRUE(shows(Role::Text, "正常監視中"));

  ui.setTheme(App::theme(std::nullopt));
  EXPECT_GT(count(green), 20);
}

TEST_F(Screens, SettingsDialogSavesTheChoiceAndRestartsMonitoring) {
  start(R"({"interval":10,"sound":true,"targets":[]})");
  state->_stop();
  auto session = state->_settings();
  EXPECT_TRUE(shows(Role::Dialog, "設定"));
  EXPECT_EQ(labels(Role::ComboBox), std::vector<std::string>{"監視間隔: 10 秒"});
  click(Role::ComboBox, "");
  EXPECT_EQ(labels(Role::MenuItem),
            (std::vector<std::string>{"監視間隔: 5 秒", "監視間隔: 10 秒", "監視間隔: 30 秒",
                                      "監視間隔: 60 秒"}));
  click(Role::MenuItem, "監視間隔: 30 秒");
  EXPECT_EQ(labels(Role::ComboBox), std::vector<std::string>{"監視間隔: 30 秒"});
  // Flipping the sound twice leaves it as it was.
  click(Role::Switch, "通知音");
  click(Role::Switch, "通知音");
  EXPECT_EQ(state->interval, 10);  // only the working copy changed so far
  click(Role::Button, "保存");
  EXPECT_TRUE(session.done());
  EXPECT_FALSE(ui.hasModal());
  EXPECT_EQ(state->interval, 30);
  EXPECT_TRUE(state->sound);
  EXPECT_TRUE(state->running);  // saving turns monitoring on
  EXPECT_EQ(settingsFile(), R"({"interval":30,"sound":true,"targets":[]})");
  EXPECT_TRUE(shows(Role::Text, "監視中"));
}

TEST_F(Screens, TwoClicksOnTheGearBeforeTheNextFrameOpenOneDialog) {
  start(R"({"interval":10,"sound":true,"targets":[]})");
  const SemanticNode tree = frame();
  std::vector<const SemanticNode*> gear;
  collect(tree, Role::Button, gear);
  std::erase_if(gear, [](const SemanticNode* n) { return n->semantics.label != "設定"; });
  ASSERT_EQ(gear.size(), 1u);
  const tallowin::ui::Point at{gear[0]->bounds.x + gear[0]->bounds.width / 2,
                               gear[0]->bounds.y + gear[0]->bounds.height / 2};
  // Both clicks land on the gear of the same frame.
  for (int i = 0; i < 2; ++i) {
    ui.pointerDown(at);
    ui.pointerUp(at);
    loop.runUntilIdle();
  }
  EXPECT_EQ(labels(Role::Dialog), std::vector<std::string>{"設定"});
  // Its choice is the one saved: no stale dialog below undoes it.
  click(Role::ComboBox, "");
  click(Role::MenuItem, "監視間隔: 60 秒");
  click(Role::Button, "保存");
  EXPECT_FALSE(ui.hasModal());
  EXPECT_EQ(state->interval, 60);
  // Closed, the gear opens it again.
  click(Role::Button, "設定");
  EXPECT_EQ(labels(Role::Dialog), std::vector<std::string>{"設定"});
}

TEST_F(Screens, CancelOrAClickOutsideChangesNothing) {
  start(R"({"interval":7,"sound":false,"targets":[]})");
  const std::string saved = settingsFile();
  for (const bool outside : {false, true}) {
    auto session = state->_settings();
    // 7 is none of the choices: nothing is preselected.
    EXPECT_EQ(labels(Role::ComboBox), std::vector<std::string>{""});
    click(Role::ComboBox, "");
    click(Role::MenuItem, "監視間隔: 60 秒");
    click(Role::Switch, "通知音");
    if (outside) {
      ui.pointerDown({4, 590});
      ui.pointerUp({4, 590});
      loop.runUntilIdle();
    } else {
      click(Role::Button, "キャンセル");
    }
    EXPECT_TRUE(session.done());
    EXPECT_FALSE(ui.hasModal());
    EXPECT_EQ(state->interval, 7);
    EXPECT_FALSE(state->sound);
    EXPECT_EQ(settingsFile(), saved);
  }
  // Saving without a choice writes the stored value back.
  auto session = state->_settings();
  click(Role::Button, "保存");
  EXPECT_EQ(settingsFile(), R"({"interval":7,"sound":false,"targets":[]})");
}

TEST_F(Screens, AFailedSaveKeepsTheDialogOpenAndMonitoringAsItWas) {
  start("");
  state->_stop();
  auto session = state->_settings();
  click(Role::ComboBox, "");
  click(Role::MenuItem, "監視間隔: 5 秒");
  fs.failWrites = true;
  click(Role::Button, "保存");
  EXPECT_FALSE(session.done());
  EXPECT_TRUE(shows(Role::Dialog, "設定"));
  EXPECT_EQ(state->interval, 5);  // applied to the state, written by the next good save
  EXPECT_FALSE(state->running);
  click(Role::Button, "キャンセル");
  EXPECT_TRUE(session.done());
}
