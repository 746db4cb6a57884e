// The main screen as assistive technology reads it: the semantic view as the module hands it to
// the engine, and the actions taken on its nodes.
#include "ui/accessibility.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "desktop_fixture.h"

using namespace std::chrono_literals;
using namespace tallowin::app;
using namespace tallowin::app::testing;
using Tree = nlohmann::json;

namespace {

// The raw string leaves the doubled backslashes to the JSON parser, which reads C:\Share\a.xlsx.
// The first entry has no enabled key and so takes the default, which the tests below expect to be
// on.
const char* const kTwoFiles =
    R"({"targets":[{"path":"C:\\Share\\a.xlsx"},{"path":"C:\\Share\\b.docx","enabled":false}]})";

// Drives the main screen through its semantic tree: start() loads settings and runs start-up, id()
// finds a node and act() performs an action on it. A tree is a parsed snapshot that does not
// follow later changes, so it has to be read again after an act().
class Accessibility : public ::testing::Test, public DesktopFixture {
 public:
  void start(const std::string& settings) {
    // The settings must be in place before create(), because _init begins with load(). Running the
    // loop until idle then lets the detached start-up task proceed before a test looks at the
    // tree.
    fs.files[MemoryFileSystem::kSettings] = settings;
    state->create();
    loop.runUntilIdle();
  }
  // Draws a frame and reads the tree the module would hand out.
  Tree tree() {
    ui.renderFrame();
    return Tree::parse(tallowin::ui::accessibilityTree(ui));
  }
  static void collect(const Tree& node, const std::function<bool(const Tree&)>& match,
                      std::vector<Tree>& out) {
    // A parent is tested before its children, so matches land in out in tree order, which is what
    // the index in id() counts. The walk also goes on below a match.
    if (match(node)) {
      out.push_back(node);
    }
    for (const Tree& child : node["children"]) {
      collect(child, match, out);
    }
  }
  std::vector<Tree> all(const std::string& role, const std::string& name = "") {
    // Each call draws and parses a new tree. An empty name matches any node of the role; a given
    // name must match in full, unlike the prefix test in deleteButtons().
    std::vector<Tree> found;
    collect(
        tree(),
        [&](const Tree& n) { return n["role"] == role && (name.empty() || n["name"] == name); },
        found);
    return found;
  }
  // The entries' delete buttons, each named after its file.
  std::vector<Tree> deleteButtons() {
    std::vector<Tree> found;
    collect(
        tree(),
        [](const Tree& n) {
          return n["role"] == "button" && n["name"].get<std::string>().starts_with("登録解除: ");
        },
        found);
    return found;
  }
  // The id of the `index`th node of `role` named `name` (any name when empty).
  std::string id(const std::string& role, const std::string& name = "", std::size_t index = 0) {
    const std::vector<Tree> found = all(role, name);
    // A node that is not found gives the id "missing" instead of an exception. The parameter case
    // for an absent node relies on this to send an unknown id and see the action refused.
    return index < found.size() ? found[index]["id"].get<std::string>() : std::string("missing");
  }
  bool act(const std::string& node, const char* action, double argument = 0) {
    const bool taken = tallowin::ui::performAccessibilityAction(ui, node, action, argument);
    // A callback may only start a detached task, as the test notification button does, so the loop
    // has to run before the effect can be checked.
    loop.runUntilIdle();
    return taken;
  }
};

}  // namespace

TEST_F(Accessibility, TheMainScreenWithTwoEntries) {
  start(kTwoFiles);
  const Tree root = tree();
  EXPECT_EQ(root["role"], "window");
  EXPECT_EQ(root["name"], App::kTitle);
  EXPECT_EQ(root["width"], 800);
  EXPECT_EQ(root["height"], 600);

  std::vector<std::string> buttons;
  for (const Tree& button : all("button")) {
    buttons.push_back(button["name"]);
    EXPECT_TRUE(button["enabled"].get<bool>());
    EXPECT_TRUE(button["focusable"].get<bool>());
  }
  // Tree order puts the gear in the header first, then the action row, then the entries. The third
  // button reads 監視停止 because start() leaves monitoring running.
  EXPECT_EQ(buttons, (std::vector<std::string>{"設定", "ファイル追加", "監視停止", "通知テスト",
                                               "登録解除: a.xlsx", "登録解除: b.docx"}));
  EXPECT_EQ(all("header", "共有ファイル監視").size(), 1u);
  EXPECT_EQ(all("text", "監視中").size(), 1u);  // the status chip

  const std::vector<Tree> lists = all("list");
  ASSERT_EQ(lists.size(), 1u);
  const Tree& list = lists[0];
  EXPECT_EQ(list["scroll"]["offset"], 0);
  EXPECT_EQ(list["scroll"]["viewport"], list["height"]);
  ASSERT_EQ(list["children"].size(), 2u);
  const bool enabled[] = {true, false};
  const char* names[] = {"a.xlsx", "b.docx"};
  for (std::size_t i = 0; i < 2; ++i) {
    const Tree& entry = list["children"][i];
    EXPECT_EQ(entry["role"], "listitem");
    EXPECT_EQ(entry["name"], names[i]);
    // Each entry holds its own switch, showing its record, and its own delete button.
    std::vector<Tree> switches, deletes, statuses;
    collect(
        entry, [](const Tree& n) { return n["role"] == "switch"; }, switches);
    collect(
        entry, [&](const Tree& n) { return n["name"] == std::string("登録解除: ") + names[i]; },
        deletes);
    collect(
        entry,
        [](const Tree& n) {
          return n["role"] == "text" && (n["name"] == "正常監視中" || n["name"] == "接続待機中" ||
                                         n["name"] == "接続エラー");
        },
        statuses);
    ASSERT_EQ(switches.size(), 1u) << i;
    EXPECT_EQ(switches[0]["checked"], enabled[i]) << i;
    EXPECT_EQ(deletes.size(), 1u) << i;
    EXPECT_EQ(statuses.size(), 1u) << i;
  }

  // Every node has an id of its own and lies inside the window; icons are left out.
  std::set<std::string> ids;
  std::vector<Tree> nodes;
  collect(
      root, [](const Tree&) { return true; }, nodes);
  for (const Tree& node : nodes) {
    EXPECT_TRUE(ids.insert(node["id"].get<std::string>()).second) << node["id"];
    EXPECT_NE(node["role"], "group") << node["id"];
    EXPECT_GE(node["x"].get<int>(), 0);
    EXPECT_GE(node["y"].get<int>(), 0);
    EXPECT_LE(node["x"].get<int>() + node["width"].get<int>(), 800) << node["name"];
    EXPECT_LE(node["y"].get<int>() + node["height"].get<int>(), 600) << node["name"];
  }
}

// Measures one button before and after the window doubles in pixels along with its scale. 1600 by
// 1200 at scale 2 is still 800 by 600 in layout units, so each bound should double, within a pixel
// of rounding.
TEST_F(Accessibility, BoundsAreDevicePixels) {
  start(kTwoFiles);
  const Tree at1 = all("button", "通知テスト").at(0);
  ui.resize(1600, 1200, 2);
  const Tree at2 = all("button", "通知テスト").at(0);
  for (const char* field : {"x", "y", "width", "height"}) {
    EXPECT_NEAR(at2[field].get<int>(), 2 * at1[field].get<int>(), 1) << field;
  }
}

// One action on one node: taken is the expected answer of act(), and effect looks at the fixture
// afterwards. It is a plain function pointer, so the lambdas in the table cannot capture anything.
struct ActionCase {
  const char* what;
  const char* role;
  const char* name;
  std::size_t index;
  const char* action;
  bool taken;
  bool (*effect)(Accessibility&);
};

class AccessibilityAction : public Accessibility,
                            public ::testing::WithParamInterface<ActionCase> {};

TEST_P(AccessibilityAction, OnTheMainScreen) {
  const ActionCase& c = GetParam();
  start(kTwoFiles);
  EXPECT_EQ(act(id(c.role, c.name, c.index), c.action), c.taken);
  // The effect is checked for refused actions too, where it confirms that the state stayed as it
  // was; the absent-node case has nothing to look at and returns true.
  EXPECT_TRUE(c.effect(*this));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccessibilityAction,
    ::testing::Values(
        ActionCase{"test notification", "button", "通知テスト", 0, "invoke", true,
                   [](Accessibility& t) { return t.logHas("notification.show 通知テスト"); }},
        ActionCase{"switch an entry off", "switch", "", 0, "toggle", true,
                   [](Accessibility& t) { return !t.state->targets[0]->enabled; }},
        ActionCase{"switch an entry on", "switch", "", 1, "toggle", true,
                   [](Accessibility& t) { return t.state->targets[1]->enabled; }},
        ActionCase{"stop monitoring", "button", "監視停止", 0, "invoke", true,
                   [](Accessibility& t) {
                     return !t.state->running && !t.all("button", "監視開始").empty();
                   }},
        ActionCase{"remove the second entry", "button", "登録解除: b.docx", 0, "invoke", true,
                   [](Accessibility& t) {
                     return t.state->targets.size() == 1 && t.state->targets[0]->name() == "a.xlsx";
                   }},
        ActionCase{"focus a delete button", "button", "登録解除: b.docx", 0, "focus", true,
                   [](Accessibility& t) {
                     return t.all("button", "登録解除: b.docx").at(0)["focused"].get<bool>();
                   }},
        ActionCase{"a button does not toggle", "button", "通知テスト", 0, "toggle", false,
                   [](Accessibility& t) { return !t.logHas("notification.show 通知テスト"); }},
        ActionCase{"a switch is not invoked", "switch", "", 0, "invoke", false,
                   [](Accessibility& t) { return t.state->targets[0]->enabled; }},
        ActionCase{"text takes no focus", "text", "監視中", 0, "focus", false,
                   [](Accessibility& t) { return t.ui.interaction().focused.empty(); }},
        ActionCase{"an unknown action", "button", "通知テスト", 0, "press", false,
                   [](Accessibility& t) { return !t.logHas("notification.show 通知テスト"); }},
        ActionCase{"a node that is not there", "button", "存在しない", 0, "invoke", false,
                   [](Accessibility&) { return true; }}),
    [](const ::testing::TestParamInfo<ActionCase>& info) {
      // GoogleTest accepts only letters, digits and underscores here, so "stop monitoring" becomes
      // stop_monitoring. The results must also stay distinct from one another.
      std::string name = info.param.what;
      for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      return name;
    });

// The chip is found by its old text and then by its new one; equal ids mean that a screen reader
// meets a renamed node, not one removed and another added.
TEST_F(Accessibility, ALabelChangeReachesTheTreeUnderTheSameId) {
  start(kTwoFiles);
  const std::string before = id("text", "監視中");
  state->_stop();
  loop.runUntilIdle();
  const Tree chip = all("text", "停止中").at(0);
  EXPECT_EQ(chip["id"], before);
}

// Entries are keyed by path, so b.txt should keep its id although it moves from second to first
// place, and so should its switch, read as the entry's first child.
TEST_F(Accessibility, EntriesKeepTheirIdsWhenAnEarlierOneGoes) {
  start(R"({"targets":[{"path":"C:\\a.txt"},{"path":"C:\\b.txt"},{"path":"C:\\c.txt"}]})");
  const std::string b = id("listitem", "b.txt");
  const std::string bSwitch = all("listitem", "b.txt").at(0)["children"].at(0)["id"];
  ASSERT_TRUE(act(id("button", "登録解除: a.txt"), "invoke"));
  EXPECT_EQ(id("listitem", "b.txt"), b);
  EXPECT_EQ(all("listitem", "b.txt").at(0)["children"].at(0)["id"], bSwitch);
}

// Goes from opening the dialog to saving it by tree actions alone, each step starting from what
// the last one left. The ids in add and combo are taken early and compared later, to check that
// redraws preserve them.
TEST_F(Accessibility, TheSettingsDialogAndItsDropDown) {
  start(R"({"interval":10,"targets":[{"path":"C:\\a.txt"}]})");
  const std::string add = id("button", "ファイル追加");
  ASSERT_TRUE(act(id("button", "設定"), "invoke"));

  // The dialog is the window's last child; the screen below keeps its ids but takes no input.
  const Tree root = tree();
  // This refers into root, a named copy, so it stays valid while later calls build new trees.
  const Tree& dialog = root["children"].back();
  EXPECT_EQ(dialog["role"], "dialog");
  EXPECT_EQ(dialog["name"], "設定");
  EXPECT_EQ(id("button", "ファイル追加"), add);
  EXPECT_FALSE(act(add, "invoke"));
  EXPECT_FALSE(act(add, "focus"));

  const std::string combo = id("combobox");
  Tree field = all("combobox").at(0);
  EXPECT_EQ(field["name"], "監視間隔: 10 秒");
  EXPECT_EQ(field["expanded"], false);
  EXPECT_TRUE(field["children"].empty());

  // Expanded: the menu is a list inside the drop-down, its chosen entry selected.
  ASSERT_TRUE(act(combo, "expand"));
  field = all("combobox").at(0);
  EXPECT_EQ(field["id"], combo);
  EXPECT_EQ(field["expanded"], true);
  ASSERT_EQ(field["children"].size(), 1u);
  // This refers into field, so it must be read before field is assigned again further down.
  const Tree& menu = field["children"][0];
  EXPECT_EQ(menu["role"], "list");
  std::vector<std::pair<std::string, bool>> entries;
  for (const Tree& entry : menu["children"]) {
    entries.emplace_back(entry["name"], entry["selected"]);
  }
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, bool>>{{"監視間隔: 5 秒", false},
                                                                {"監視間隔: 10 秒", true},
                                                                {"監視間隔: 30 秒", false},
                                                                {"監視間隔: 60 秒", false}}));
  EXPECT_TRUE(act(combo, "expand"));  // already open: nothing more happens
  EXPECT_EQ(all("combobox").at(0)["children"].size(), 1u);

  // Collapsing chooses nothing; selecting an entry chooses it and closes the menu.
  ASSERT_TRUE(act(combo, "collapse"));
  EXPECT_EQ(all("combobox").at(0)["expanded"], false);
  EXPECT_TRUE(ui.hasModal());  // the dialog stays
  ASSERT_TRUE(act(combo, "expand"));
  ASSERT_TRUE(act(id("listitem", "監視間隔: 30 秒"), "select"));
  field = all("combobox").at(0);
  EXPECT_EQ(field["name"], "監視間隔: 30 秒");
  EXPECT_EQ(field["expanded"], false);

  // The sound switch and saving, through the tree.
  ASSERT_TRUE(act(id("switch", "通知音"), "toggle"));
  ASSERT_TRUE(act(id("button", "保存"), "invoke"));
  EXPECT_FALSE(ui.hasModal());
  // Until 保存 the choices lived in the dialog's working copy; applySettings is what brings 30 and
  // the silent setting into the state.
  EXPECT_EQ(state->interval, 30);
  EXPECT_FALSE(state->sound);
  EXPECT_EQ(tree()["children"].back()["role"], "list");  // the dialog is gone
}

// Twenty entries at a kEntryHeight of 104 come to 2080, far more than the window's height of 600,
// so the list has to scroll.
TEST_F(Accessibility, ScrollingAndFocus) {
  std::string targets;
  for (int i = 0; i < 20; ++i) {
    targets += std::string(i ? "," : "") + R"({"path":"C:\\f)" + std::to_string(i) + R"(.txt"})";
  }
  start(R"({"targets":[)" + targets + "]}");
  const Tree list = all("list").at(0);
  const std::string listId = list["id"];
  const int viewport = list["scroll"]["viewport"];
  const int extent = list["scroll"]["extent"];
  EXPECT_GT(extent, viewport);
  EXPECT_LT(list["children"].size(), 20u);  // only the entries in view

  struct Case {
    const char* action;
    double argument;
    int offset;
  };
  const int end = extent - viewport;
  // The cases run in order on one list, each from the offset the last one left: 0 plus 100 is 100,
  // less 40 is 60. The steps of a million overshoot on purpose and must stop at the end and at 0.
  // The final 250 sets the position for the check below.
  for (const Case& c :
       {Case{"scroll_by", 100, 100}, Case{"scroll_by", -40, 60}, Case{"scroll_to", 1e6, end},
        Case{"scroll_by", -1e6, 0}, Case{"scroll_to", 250, 250}}) {
    ASSERT_TRUE(act(listId, c.action, c.argument)) << c.action << " " << c.argument;
    // Device pixels are rounded one by one: the end may differ by one from extent less viewport.
    EXPECT_NEAR(all("list").at(0)["scroll"]["offset"].get<int>(), c.offset, 1)
        << c.action << " " << c.argument;
  }
  EXPECT_FALSE(act(id("button", "通知テスト"), "scroll_by", 10));  // not a list

  // The last entry in view, partly hidden, scrolls fully into view.
  const Tree last = all("list").at(0)["children"].back();
  const int listBottom = list["y"].get<int>() + viewport;
  // Guards the premise: unless the last entry hangs below the list's bottom edge, the scroll that
  // follows would prove nothing.
  ASSERT_GT(last["y"].get<int>() + last["height"].get<int>(), listBottom);
  ASSERT_TRUE(act(last["id"], "scroll_into_view"));
  const Tree shown = all("listitem", last["name"]).at(0);
  // The list scrolls just as far as needed, so the entry's bottom edge meets the list's bottom
  // edge, within a pixel of rounding.
  EXPECT_NEAR(shown["y"].get<int>() + shown["height"].get<int>(), listBottom, 1);

  // Focus by the tree: the node reads as focused, and moves on with the keyboard.
  const Tree third = deleteButtons().at(2);
  const std::string button = third["id"];
  ASSERT_TRUE(act(button, "focus"));
  EXPECT_TRUE(all("button", third["name"]).at(0)["focused"].get<bool>());
  // The toolkit records its focus under the same id that the tree hands out, so the two can be
  // compared directly.
  EXPECT_EQ(ui.interaction().focused, button);
}
