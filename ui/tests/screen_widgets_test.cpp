// The screen-level widgets: header bar and screen, list entries, tooltips, and repainting only
// what interaction changed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/controls.h"
#include "ui/list_entry.h"
#include "ui/scaffold.h"
#include "ui/tests/test_font.h"
#include "ui/ui.h"

using namespace tallowin::ui;

namespace {

// Built once on first use and shared, so that the fixtures paint with the same colours the tests
// compare against.
const Theme& theme() {
  static const Theme light = Theme::light(Color::rgb(0x1e6fd9));
  return light;
}

std::shared_ptr<TextEngine> textEngine() {
  static const std::shared_ptr<TextEngine> engine = testTextEngine();
  return engine;
}

// Timers the test fires by hand.
struct ManualTimers {
  // Held both by started and by the cancel function given to the Ui, so either side sees the
  // other's change. The cancelled flag is also set when the timer fires.
  struct Pending {
    std::chrono::milliseconds delay;
    std::function<void()> fire;
    bool cancelled = false;
  };
  std::vector<std::shared_ptr<Pending>> started;

  // The returned function captures this, so the ManualTimers object must outlive the Ui that uses
  // it.
  Ui::StartTimer source() {
    return [this](std::chrono::milliseconds delay, std::function<void()> fire) {
      auto pending = std::make_shared<Pending>(Pending{delay, std::move(fire)});
      started.push_back(pending);
      return std::function<void()>([pending] { pending->cancelled = true; });
    };
  }
  // Counts the timers that are neither cancelled nor fired yet.
  int live() const {
    int count = 0;
    for (const auto& p : started) {
      count += p->cancelled ? 0 : 1;
    }
    return count;
  }
  void fireAll() {
    for (const auto& p : started) {
      // The flag is set before the callback runs, so a timer fires at most once and is no longer
      // live while its callback runs.
      if (!std::exchange(p->cancelled, true)) {
        p->fire();
      }
    }
  }
};

// Depth first, returning the first node that matches both. The role is needed because labels
// repeat: "共有ファイル監視" names the header as well as its title text. The result points into the given
// tree, which the caller must keep alive.
const SemanticNode* findNode(const SemanticNode& node, Role role, const std::string& label) {
  if (node.semantics.role == role && node.semantics.label == label) {
    return &node;
  }
  for (const SemanticNode& child : node.children) {
    if (const SemanticNode* found = findNode(child, role, label)) {
      return found;
    }
  }
  return nullptr;
}

Point centre(const Rect& r) {
  return {r.x + r.width / 2, r.y + r.height / 2};
}

// A screen shaped like the main window: header with a chip and a gear, a button, and two list
// entries, each with a switch and a delete button with a tooltip; plus a switch entry.
struct ScreenFixture {
  // The timer source is installed before the first frame. The logical size is 640 by 480 at each
  // scale, which makes 800 by 600 device pixels at 1.25.
  explicit ScreenFixture(float scale = 1) : scale(scale) {
    ui.setTimerSource(timers.source());
    ui.resize(static_cast<int>(640 * scale), static_cast<int>(480 * scale), scale);
    ui.renderFrame();
  }

  WidgetPtr build() {
    const ColorScheme& c = theme().colors;
    std::vector<WidgetPtr> entries;
    for (int i = 0; i < 2; ++i) {
      FlexOptions trailing;
      trailing.axis = Axis::Vertical;
      trailing.mainSize = MainAxisSize::Min;
      // The switch shows enabled[i] as it was when the tree was built; its callback only stores
      // the new value, which shows after the next rebuild. The index is captured by value because
      // the callbacks outlive the loop.
      entries.push_back(
          make<ListEntry>(make<Switch>(enabled[i], [this, i](bool on) { enabled[i] = on; }),
                          "report-" + std::to_string(i) + ".xlsx",
                          "\\\\fs01\\share\\report.xlsx\n最終更新: 未取得\n最終監視: —", 3,
                          make<IconButton>(
                              Icon::DeleteOutline, c.onSurfaceVariant, "削除",
                              [this, i] { deleted.push_back(i); }, "登録解除")));
    }
    // Works like the switches above: sound is read while building and written by the callback.
    entries.push_back(make<SwitchListEntry>("通知音", sound, [this](bool on) { sound = on; }));
    FlexOptions column;
    column.axis = Axis::Vertical;
    column.crossAlignment = CrossAxisAlignment::Stretch;
    column.mainSize = MainAxisSize::Min;
    std::vector<WidgetPtr> body{make<Padding>(
        EdgeInsets::all(16),
        make<Align>(Alignment::topLeft(),
                    make<Button>(ButtonKind::Outlined, "通知テスト", std::nullopt, [] {})))};
    body.insert(body.end(), entries.begin(), entries.end());
    return make<AppRoot>(
        "ヴェルカノ",
        make<Screen>("共有ファイル監視",
                     std::vector<WidgetPtr>{make<Chip>(Color::rgb(0x2e7d32), "監視中"),
                                            make<IconButton>(Icon::Gear, c.onSurfaceVariant, "設定",
                                                             [this] { ++settings; })},
                     make<Flex>(column, std::move(body))));
  }

  // Semantic bounds are logical, while pointer events and pixmap reads take device pixels, so
  // positions pass through here in between.
  Point device(Point logical) const { return {logical.x * scale, logical.y * scale}; }
  Rect boundsOf(Role role, const std::string& label) const {
    const SemanticNode tree = ui.semantics();
    const SemanticNode* node = findNode(tree, role, label);
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value. The failure is recorded and an empty rectangle is returned.
    EXPECT_NE(node, nullptr) << label;
    return node ? node->bounds : Rect{};
  }
  // The delete button of entry i (buttons labelled "削除", in order).
  Rect deleteButton(int i) const {
    // Role and label are the same for both entries' buttons, so they are gathered in tree order
    // and picked by index; at() throws if there are too few.
    std::vector<Rect> found;
    std::function<void(const SemanticNode&)> walk = [&](const SemanticNode& n) {
      if (n.semantics.role == Role::Button && n.semantics.label == "削除") {
        found.push_back(n.bounds);
      }
      for (const auto& child : n.children) {
        walk(child);
      }
    };
    walk(ui.semantics());
    return found.at(static_cast<std::size_t>(i));
  }

  float scale;
  bool enabled[2] = {true, false};
  bool sound = true;
  int settings = 0;
  std::vector<int> deleted;
  ManualTimers timers;
  // Declared last, so the state and timers its callbacks reach are constructed before it and
  // destroyed after it. Those callbacks capture this, so a fixture must not be copied or moved.
  Ui ui{theme(), textEngine(), [this] { return build(); }};
};

}  // namespace

TEST(ScreenWidgets, HeaderBarHoldsTheTitleAtTheStartAndTheActionsAtTheEnd) {
  ScreenFixture f;
  const SemanticNode tree = f.ui.semantics();
  ASSERT_NE(findNode(tree, Role::Window, "ヴェルカノ"), nullptr);
  const Rect header = f.boundsOf(Role::Header, "共有ファイル監視");
  EXPECT_EQ(header, (Rect{0, 0, 640, 64}));
  const Rect title = f.boundsOf(Role::Text, "共有ファイル監視");
  EXPECT_EQ(title.x, 24);
  const Rect gear = f.boundsOf(Role::Button, "設定");
  const Rect chip = f.boundsOf(Role::Text, "監視中");
  // The gear ends 12 short of the 640-wide header's end.
  EXPECT_FLOAT_EQ(gear.right(), 640 - 12);
  EXPECT_LT(chip.right(), gear.x);
  // Half of the header's height of 64.
  EXPECT_FLOAT_EQ(centre(gear).y, 32);
  // The header's colour differs from the body's surface below it.
  EXPECT_EQ(f.ui.pixmap().colorAt(300, 8), theme().colors.surfaceContainer);
  // Near the bottom of the 480-high view, below the entries.
  EXPECT_EQ(f.ui.pixmap().colorAt(300, 470), theme().colors.surface);
}

TEST(ScreenWidgets, ListEntryShowsTitleAndEveryLineOfItsSubtitleBetweenLeadingAndTrailing) {
  ScreenFixture f;
  const Rect entry = f.boundsOf(Role::ListItem, "report-0.xlsx");
  const Rect title = f.boundsOf(Role::Text, "report-0.xlsx");
  const Rect subtitle =
      f.boundsOf(Role::Text, "\\\\fs01\\share\\report.xlsx\n最終更新: 未取得\n最終監視: —");
  const Rect remove = f.deleteButton(0);
  EXPECT_EQ(entry.width, 640);
  EXPECT_GT(title.x, 16 + 52);  // after the switch
  EXPECT_GE(subtitle.y, title.bottom());
  // Three lines of subtitle, none cut short.
  EXPECT_GT(subtitle.height, 3 * theme().bodyMedium);
  EXPECT_LE(subtitle.bottom(), entry.bottom());
  EXPECT_LT(subtitle.right(), remove.x);
  EXPECT_FLOAT_EQ(remove.right(), 640 - 12);
}

TEST(ScreenWidgets, SwitchListEntryFlipsOnAClickAnywhereAndOnTheKeyboard) {
  ScreenFixture f;
  const SemanticNode tree = f.ui.semantics();
  // The pointer leads into tree, so tree is kept although the screen is rendered again below.
  const SemanticNode* node = findNode(tree, Role::Switch, "通知音");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->semantics.checked, true);
  ASSERT_EQ(node->children.size(), 1u);  // the title: the inner switch only shows the value
  EXPECT_EQ(node->children[0].semantics.role, Role::Text);
  // 24 in from the left edge, on the title and away from the inner switch, to show that the whole
  // entry reacts.
  const Point onTitle = f.device({node->bounds.x + 24, centre(node->bounds).y});
  f.ui.pointerDown(onTitle);
  f.ui.pointerUp(onTitle);
  EXPECT_FALSE(f.sound);

  // The click changed only the fixture's sound; a redraw has to rebuild the widgets before the
  // tree shows the new value.
  f.ui.requestRedraw();
  f.ui.renderFrame();
  const SemanticNode after = f.ui.semantics();
  EXPECT_EQ(findNode(after, Role::Switch, "通知音")->semantics.checked, false);
  // Tab to the entry (it comes after the button, the gear, two switches and two deletes).
  for (int i = 0; i < 7; ++i) {
    // Six controls come before the entry, so the seventh Tab lands on it.
    f.ui.keyDown(Key::Tab);
  }
  f.ui.renderFrame();
  EXPECT_TRUE(f.ui.keyDown(Key::Space));
  // The click had turned sound off, so Space turns it back on.
  EXPECT_TRUE(f.sound);
}

TEST(ScreenWidgets, TooltipShowsAfterTheDelayOverItsButtonOnlyAndHidesWhenThePointerLeaves) {
  ScreenFixture f;
  // The gear has no tooltip: resting on it starts no timer.
  f.ui.pointerMove(f.device(centre(f.boundsOf(Role::Button, "設定"))));
  f.ui.renderFrame();
  EXPECT_EQ(f.timers.live(), 0);

  const Rect remove = f.deleteButton(1);
  f.ui.pointerMove(f.device(centre(remove)));
  f.ui.renderFrame();
  // Resting on the button only starts the timer; the tooltip stays empty until it fires.
  ASSERT_EQ(f.timers.live(), 1);
  EXPECT_EQ(f.timers.started.back()->delay, Ui::kTooltipDelay);
  EXPECT_EQ(f.ui.tooltip(), "");

  // Stands in for the delay running out. The callback asks for a frame, and the tooltip is checked
  // once that frame is rendered.
  f.timers.fireAll();
  ASSERT_TRUE(f.ui.frameRequested());
  f.ui.renderFrame();
  EXPECT_EQ(f.ui.tooltip(), "登録解除");
  // Drawn in the inverse surface colour just below the button.
  const Point below = f.device({centre(remove).x, remove.bottom() + 8});
  // Sampled 30 pixels left of the centre; the same pixel is read again after the pointer leaves,
  // to show that the tooltip was painted over.
  EXPECT_EQ(f.ui.pixmap().colorAt(static_cast<int>(below.x) - 30, static_cast<int>(below.y)),
            theme().colors.inverseSurface);

  f.ui.pointerLeave();
  f.ui.renderFrame();
  EXPECT_EQ(f.ui.tooltip(), "");
  EXPECT_NE(f.ui.pixmap().colorAt(static_cast<int>(below.x) - 30, static_cast<int>(below.y)),
            theme().colors.inverseSurface);

  // Leaving before the delay cancels the timer; a press hides and cancels too.
  f.ui.pointerMove(f.device(centre(remove)));
  EXPECT_EQ(f.timers.live(), 1);
  f.ui.pointerDown(f.device(centre(remove)));
  EXPECT_EQ(f.timers.live(), 0);
  f.ui.pointerUp(f.device(centre(remove)));
  // The press that cancelled the timer still reaches the button, so entry 1 is recorded as
  // deleted.
  EXPECT_EQ(f.deleted, std::vector<int>{1});
}

// After interaction changes, a frame paints only the affected part, and the result is exactly
// what a full frame of the same state paints.
class PartialRepaint : public ::testing::TestWithParam<float> {};

// Runs the same steps on two fixtures. One paints only what each step damaged, the other is told
// to redraw everything before each frame, and their pixmaps must agree after each step.
TEST_P(PartialRepaint, MatchesAFullFrameWhilePaintingLess) {
  const float scale = GetParam();
  ScreenFixture partial(scale);
  ScreenFixture full(scale);
  // Measured once, in logical units, and used for both fixtures, which have the same layout.
  const Rect remove = partial.deleteButton(0);
  const Rect gear = partial.boundsOf(Role::Button, "設定");

  // The steps build on each other and their order matters: moving from the delete button to the
  // gear must also clear the first button's hover, the gear is still pressed when Tab moves the
  // focus, and the last step takes the pointer away again.
  const std::vector<std::function<void(ScreenFixture&)>> steps{
      [&](ScreenFixture& f) { f.ui.pointerMove(f.device(centre(remove))); },
      [&](ScreenFixture& f) { f.ui.pointerMove(f.device(centre(gear))); },
      [&](ScreenFixture& f) { f.ui.pointerDown(f.device(centre(gear))); },
      [&](ScreenFixture& f) { f.ui.keyDown(Key::Tab); },
      [&](ScreenFixture& f) { f.ui.keyDown(Key::Tab); },
      [&](ScreenFixture& f) {
        f.ui.pointerMove(f.device(centre(remove)));
        f.timers.fireAll();
      },
      [&](ScreenFixture& f) { f.ui.pointerLeave(); },
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i](partial);
    steps[i](full);
    // Each step has to change something that shows; a step without effect would stop the test
    // here.
    ASSERT_TRUE(partial.ui.frameRequested()) << "step " << i;
    partial.ui.renderFrame();
    full.ui.requestRedraw();
    full.ui.renderFrame();
    const RectI damage = partial.ui.lastDamage();
    EXPECT_FALSE(damage.empty()) << "step " << i;
    // Less than a quarter of the view, at scale 1 under 76800 of 307200 pixels. Without this
    // limit, a partial frame that repainted everything would pass the comparison below.
    EXPECT_LT(static_cast<long>(damage.width) * damage.height,
              static_cast<long>(partial.ui.pixmap().width()) * partial.ui.pixmap().height() / 4)
        << "step " << i;
    const Pixmap& a = partial.ui.pixmap();
    const Pixmap& b = full.ui.pixmap();
    // Compares whole buffers at one 32-bit value per pixel, so a single stale pixel outside the
    // damage fails. It stops at the first mismatch, since later steps would start from wrong
    // pixels.
    ASSERT_EQ(std::memcmp(a.data(), b.data(),
                          sizeof(std::uint32_t) * static_cast<std::size_t>(a.width()) * a.height()),
              0)
        << "step " << i;
  }
  // A change of the application's state repaints everything.
  partial.ui.requestRedraw();
  partial.ui.renderFrame();
  EXPECT_EQ(partial.ui.lastDamage(),
            (RectI{0, 0, partial.ui.pixmap().width(), partial.ui.pixmap().height()}));
}

// At 1.25 logical edges can fall between device pixels, 13 at 16.25 for example, so damage has to
// cover partly touched pixels as well.
INSTANTIATE_TEST_SUITE_P(Scales, PartialRepaint, ::testing::Values(1.0f, 1.25f, 2.0f));
