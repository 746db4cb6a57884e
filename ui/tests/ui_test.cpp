/*
 * Drives a Ui through pointer, keyboard and window events at three display scales and checks what
 * it reports and paints. Input and pixel reads go in as logical coordinates multiplied by the
 * scale, since the Ui works in device pixels at this boundary. Presses are observed through the
 * counters that the button callbacks raise, and requests for a frame through the scheduled
 * counter. Tests resize and render first, because hit positions and focus depend on a laid-out
 * tree.
 */
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_output.h"
#include "ui/button.h"
#include "ui/tests/test_font.h"

using namespace tallowin::ui;

namespace {

// Two buttons in a row at (16, 16), each counting its presses.
class Interaction : public ::testing::TestWithParam<float> {
 protected:
  Interaction()
      : ui(
            theme, testTextEngine(), [this] { return build(); }, [this] { ++scheduled; }) {}

  WidgetPtr build() {
    FlexOptions row;
    row.mainSize = MainAxisSize::Min;
    row.spacing = 8;
    std::vector<WidgetPtr> buttons{
        make<Button>(ButtonKind::Filled, "ファイルを追加", Icon::Plus, [this] { ++added; }),
        make<Button>(ButtonKind::Outlined, "監視停止", std::nullopt, [this] { ++stopped; })};
    return make<Align>(Alignment::topLeft(),
                       make<Padding>(EdgeInsets::all(16), make<Flex>(row, std::move(buttons))));
  }

  float scale() const { return GetParam(); }
  Point device(float x, float y) const { return {x * scale(), y * scale()}; }
  Color pixelAt(float x, float y) {
    return ui.pixmap().colorAt(static_cast<int>(x * scale()), static_cast<int>(y * scale()));
  }
  // A point on the first button's container, away from its label, and one on the second.
  Point onFirst() const { return {24, 36}; }
  // The second button's x depends on how wide the first label is shaped, so it is read from the
  // semantic tree, in logical pixels. Call this after a frame has laid the tree out; at(1) throws
  // if the second button is not there.
  Point onSecond() const {
    const SemanticNode tree = ui.semantics();
    const Rect b = tree.children.at(1).bounds;
    return {b.x + 8, b.y + 20};
  }

  Theme theme = Theme::light(Color::rgb(0x1e6fd9));
  int scheduled = 0;
  int added = 0;
  int stopped = 0;
  // Must stay the last member: members are initialised in declaration order, and the Ui is
  // constructed from theme and from callbacks that capture this and touch the counters.
  Ui ui;
};

}  // namespace

TEST_P(Interaction, FramesAreMadeOnlyWhenRequestedAndScheduledOnce) {
  EXPECT_FALSE(ui.frameRequested());
  ui.resize(static_cast<int>(480 * scale()), static_cast<int>(120 * scale()), scale());
  ui.requestRedraw();
  // The resize and the redraw request come before any frame is rendered, so together they may call
  // the schedule callback once, not twice.
  EXPECT_EQ(scheduled, 1);
  ui.renderFrame();
  EXPECT_FALSE(ui.frameRequested());
  ui.pointerMove(device(400, 100));  // over nothing that changes
  EXPECT_FALSE(ui.frameRequested());
  EXPECT_EQ(ui.cursor(), Cursor::Arrow);
}

TEST_P(Interaction, HoverPressAndClickActivateOnlyWhenReleasedOverTheSameButton) {
  ui.resize(static_cast<int>(480 * scale()), static_cast<int>(120 * scale()), scale());
  ui.renderFrame();
  const Color idle = pixelAt(onFirst().x, onFirst().y);
  EXPECT_EQ(idle, theme.colors.primary);

  ui.pointerMove(device(onFirst().x, onFirst().y));
  EXPECT_TRUE(ui.frameRequested());
  EXPECT_EQ(ui.cursor(), Cursor::Hand);
  ui.renderFrame();
  const Color hovered = pixelAt(onFirst().x, onFirst().y);
  EXPECT_NE(hovered, idle);
  // The hover is an exact blend of the content colour over the container, so the test can demand
  // equality instead of a mere difference.
  EXPECT_EQ(hovered, blend(theme.colors.primary, theme.colors.onPrimary, theme.hoverOpacity));

  ui.pointerDown(device(onFirst().x, onFirst().y));
  ui.pointerUp(device(onFirst().x, onFirst().y));
  EXPECT_EQ(added, 1);

  // The press begins on the first button and ends on the second, so neither counter may move:
  // added keeps the 1 from the click above and stopped stays 0.
  ui.pointerDown(device(onFirst().x, onFirst().y));
  ui.pointerMove(device(onSecond().x, onSecond().y));
  ui.pointerUp(device(onSecond().x, onSecond().y));
  EXPECT_EQ(added, 1);
  EXPECT_EQ(stopped, 0);
}

TEST_P(Interaction, TabMovesAVisibleFocusAndEnterActivates) {
  ui.resize(static_cast<int>(480 * scale()), static_cast<int>(120 * scale()), scale());
  ui.renderFrame();
  EXPECT_TRUE(ui.keyDown(Key::Tab));
  ui.renderFrame();
  // The ring lies 2 to 4 logical pixels outside the button's left edge, at its middle.
  EXPECT_EQ(pixelAt(16 - 3, 36), theme.colors.primary);
  EXPECT_TRUE(ui.keyDown(Key::Tab));
  EXPECT_TRUE(ui.keyDown(Key::Enter));
  EXPECT_EQ(stopped, 1);
  // The second argument reverses the direction. Focus goes back from the second button to the
  // first, which is why Space raises added and not stopped.
  EXPECT_TRUE(ui.keyDown(Key::Tab, true));
  EXPECT_TRUE(ui.keyDown(Key::Space));
  EXPECT_EQ(added, 1);
  ui.renderFrame();
  EXPECT_TRUE(ui.pixmap().writePng(
      picturePath("ui_focus_" + std::to_string(static_cast<int>(scale() * 100)) + ".png")));
}

TEST_P(Interaction, APressCancelledByTheWindowLetsGoWithoutActing) {
  ui.resize(static_cast<int>(480 * scale()), static_cast<int>(120 * scale()), scale());
  ui.renderFrame();
  ui.pointerDown(device(onFirst().x, onFirst().y));
  EXPECT_EQ(ui.interaction().pressed.empty(), false);
  ui.pointerCancel();
  EXPECT_TRUE(ui.interaction().pressed.empty());
  EXPECT_TRUE(ui.frameRequested());  // drawn released again
  // The release that follows somewhere else acts on nothing.
  ui.pointerUp(device(onFirst().x, onFirst().y));
  EXPECT_EQ(added, 0);
}

TEST_P(Interaction, ReleasedSurfacesComeBackWholeAtTheNextFrame) {
  ui.resize(static_cast<int>(480 * scale()), static_cast<int>(120 * scale()), scale());
  ui.pointerMove(device(onFirst().x, onFirst().y));
  // This reference picture already shows the first button hovered. The later move shifts the
  // pointer by one pixel within the same button, so an identical picture is expected.
  const Pixmap before = ui.renderFrame();

  ui.releaseSurfaces();
  EXPECT_EQ(ui.pixmap().width(), 0);
  // Only the hover changes meanwhile: still the whole frame is painted again, as it was.
  ui.pointerMove(device(onFirst().x + 1, onFirst().y));
  ui.renderFrame();
  ASSERT_EQ(ui.pixmap().width(), before.width());
  ASSERT_EQ(ui.pixmap().height(), before.height());
  EXPECT_EQ(ui.lastDamage().width, before.width());
  EXPECT_EQ(ui.lastDamage().height, before.height());
  // Every third pixel in both directions is enough to notice an unpainted area, and ASSERT stops
  // at the first mismatch instead of reporting thousands.
  for (int y = 0; y < before.height(); y += 3) {
    for (int x = 0; x < before.width(); x += 3) {
      ASSERT_EQ(ui.pixmap().pixel(x, y), before.pixel(x, y)) << x << "," << y;
    }
  }
}

// 1.5 brings in fractional device positions that whole scales would miss; the 480 by 120 window
// becomes 720 by 180 there.
INSTANTIATE_TEST_SUITE_P(Scales, Interaction, ::testing::Values(1.0f, 1.5f, 2.0f));
