/*
 * Opens a modal dialog over a one-button screen and drives it with pointer and key events. The
 * fixture's callbacks count how the dialog was closed, by an action or by dismissal, and the tests
 * compare those counters with the semantic tree and the painted pixels. Positions are given in
 * logical units and scaled to device pixels on the way in, so the same steps run at scales 1 and
 * 2.
 */
#include "ui/overlay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "test_output.h"
#include "ui/button.h"
#include "ui/tests/test_font.h"
#include "ui/ui.h"

using namespace tallowin::ui;

namespace {

// Searches depth first, the node itself before its children, and returns the first match. The
// result points into the tree passed in, so callers keep that tree in a local for as long as they
// use it.
const SemanticNode* findRole(const SemanticNode& node, Role role) {
  if (node.semantics.role == role) {
    return &node;
  }
  for (const SemanticNode& child : node.children) {
    if (const SemanticNode* found = findRole(child, role)) {
      return found;
    }
  }
  return nullptr;
}

// A screen with one button that opens a dialog with "キャンセル" and "保存".
class Modal : public ::testing::TestWithParam<float> {
 protected:
  Modal() : ui(theme, testTextEngine(), [this] { return screen(); }) {
    // The logical size stays 640 by 400 at each scale; at scale 2 the view is 1280 by 800 device
    // pixels.
    ui.resize(static_cast<int>(640 * scale()), static_cast<int>(400 * scale()), scale());
    ui.renderFrame();
  }

  WidgetPtr screen() {
    return make<Align>(
        Alignment::topLeft(),
        make<Padding>(EdgeInsets::all(16),
                      make<Button>(ButtonKind::Filled, "設定", std::nullopt, [this] { open(); })));
  }

  void open() {
    // The first callback builds the card. The second counts dismissals by the barrier or Escape;
    // the actions close through closeModal, which leaves that count alone.
    ui.showModal(
        [this] {
          TextStyle body;
          body.color = theme.colors.onSurfaceVariant;
          return make<DialogCard>(
              theme, "設定", make<Text>("チェック間隔と通知音を設定します。", body),
              std::vector<WidgetPtr>{make<Button>(ButtonKind::Text, "キャンセル", std::nullopt,
                                                  [this] {
                                                    ui.closeModal();
                                                    ++cancelled;
                                                  }),
                                     make<Button>(ButtonKind::Text, "保存", std::nullopt, [this] {
                                       ui.closeModal();
                                       ++saved;
                                     })});
        },
        [this] { ++dismissed; });
  }

  float scale() const { return GetParam(); }
  // Takes logical coordinates, and renders a frame so that a dialog opened or closed by the click
  // is laid out before the next check.
  void click(float x, float y) {
    ui.pointerDown({x * scale(), y * scale()});
    ui.pointerUp({x * scale(), y * scale()});
    ui.renderFrame();
  }

  Theme theme = Theme::light(Color::rgb(0x1e6fd9));
  int cancelled = 0, saved = 0, dismissed = 0;
  // Declared last: members are constructed in declaration order, and ui's constructor takes theme.
  Ui ui;
};

}  // namespace

TEST_P(Modal, OpensOverADimmedScreenAndClosesOnTheBarrierOrEscape) {
  // The button starts at (16, 16) because of the padding, and this point lies on it.
  click(30, 36);
  ASSERT_TRUE(ui.hasModal());
  const SemanticNode tree = ui.semantics();
  const SemanticNode* dialog = findRole(tree, Role::Dialog);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->semantics.label, "設定");
  // A point near the bottom right corner, away from the card, where the scrim covers plain
  // surface.
  const Color dimmed =
      ui.pixmap().colorAt(static_cast<int>(600 * scale()), static_cast<int>(380 * scale()));
  const Color expected = blend(theme.colors.surface, theme.colors.scrim.withOpacity(0.32f), 1);
  // One step of tolerance per channel leaves room for rounding in the blend.
  EXPECT_NEAR(dimmed.r, expected.r, 1);
  EXPECT_NEAR(dimmed.g, expected.g, 1);
  EXPECT_NEAR(dimmed.b, expected.b, 1);
  EXPECT_TRUE(ui.pixmap().writePng(
      picturePath("dialog_" + std::to_string(static_cast<int>(scale() * 100)) + ".png")));

  click(dialog->bounds.x + 30, dialog->bounds.y + 30);  // on the card: stays open
  EXPECT_TRUE(ui.hasModal());
  click(30, 36);  // on the barrier, over the button below it: closes, presses nothing
  EXPECT_FALSE(ui.hasModal());
  EXPECT_EQ(dismissed, 1);

  click(30, 36);
  EXPECT_TRUE(ui.keyDown(Key::Escape));
  EXPECT_FALSE(ui.hasModal());
  EXPECT_EQ(dismissed, 2);
  // With no dialog left, Escape is reported as not handled.
  EXPECT_FALSE(ui.keyDown(Key::Escape));
}

TEST_P(Modal, FocusStaysInTheDialogAndItsActionsClose) {
  click(30, 36);
  ui.renderFrame();  // the dialog opens with its first action focused
  EXPECT_TRUE(ui.keyDown(Key::Tab));
  EXPECT_TRUE(ui.keyDown(Key::Tab));  // wraps within the dialog's two actions
  // The focus went from the first action to the second and back to the first, so Enter raises
  // cancelled and not saved.
  EXPECT_TRUE(ui.keyDown(Key::Enter));
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(ui.hasModal());
  EXPECT_EQ(dismissed, 0);

  ui.renderFrame();
  click(30, 36);
  const SemanticNode tree = ui.semantics();
  const SemanticNode* dialog = findRole(tree, Role::Dialog);
  ASSERT_NE(dialog, nullptr);
  // These pointers lead into tree, which lives to the end of the test.
  std::vector<const SemanticNode*> buttons;
  std::function<void(const SemanticNode&)> walk = [&](const SemanticNode& node) {
    if (node.semantics.role == Role::Button) {
      buttons.push_back(&node);
    }
    for (const SemanticNode& child : node.children) {
      walk(child);
    }
  };
  walk(*dialog);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[1]->semantics.label, "保存");
  click(buttons[1]->bounds.x + 10, buttons[1]->bounds.y + 10);
  EXPECT_EQ(saved, 1);
  EXPECT_FALSE(ui.hasModal());
}

INSTANTIATE_TEST_SUITE_P(Scales, Modal, ::testing::Values(1.0f, 2.0f));
