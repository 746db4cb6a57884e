/*
 * Exercises the widget tree without a Ui around it: layout under constraints, painting into a
 * pixmap, the semantic tree and hit testing. A shared fixture supplies theme, text engine and a
 * sample screen, and each test makes its own FrameContext or lets renderFrame take the scale.
 * Layout has to run before offsets, bounds, hits or painting are asked for, since those follow
 * from the sizes it settles. Expected values are worked out from paddings, font size and line
 * height, with tolerances where font metrics come in.
 */
#include "ui/widget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "test_output.h"
#include "ui/tests/test_font.h"

using namespace tallowin::ui;

namespace {

class Widgets : public ::testing::Test {
 protected:
  Theme theme = Theme::light(Color::rgb(0x1e6fd9));
  std::shared_ptr<TextEngine> engine = testTextEngine();
  // Refers into the object that engine owns, so engine has to be declared first and must not be
  // reassigned while a test runs.
  const TextEngine& text = *engine;

  // The size is in logical pixels; the scale is given separately through the FrameContext, so the
  // same style serves at any scale.
  TextStyle body(float size = 14) const {
    TextStyle style;
    style.size = size;
    style.color = theme.colors.onSurface;
    return style;
  }

  // A main-screen-shaped tree: a header with a title and a gear, a wrapping row of buttons, and
  // a centred two-line message.
  WidgetPtr sampleScreen() const {
    const ColorScheme& c = theme.colors;
    FlexOptions row;
    row.crossAlignment = CrossAxisAlignment::Center;
    FlexOptions column;
    column.axis = Axis::Vertical;
    column.crossAlignment = CrossAxisAlignment::Stretch;
    auto button = [&](std::string label, Icon icon) {
      FlexOptions inner;
      inner.mainSize = MainAxisSize::Min;
      inner.spacing = 8;
      TextStyle style = body();
      style.color = c.onPrimary;
      style.weight = FontWeight::Medium;
      return make<DecoratedBox>(
          BoxDecoration{c.primary, 20},
          make<Padding>(
              EdgeInsets::symmetric(24, 10),
              make<Flex>(inner, std::vector<WidgetPtr>{make<IconView>(icon, c.onPrimary, 18),
                                                       make<Text>(std::move(label), style)})));
    };
    TextStyle title = body(22);
    TextStyle message = body(16);
    message.color = c.onSurfaceVariant;
    return make<Flex>(
        column,
        std::vector<WidgetPtr>{
            make<DecoratedBox>(
                BoxDecoration{c.surfaceContainer},
                make<Padding>(
                    EdgeInsets::symmetric(16, 12),
                    make<Flex>(row,
                               std::vector<WidgetPtr>{
                                   make<Expanded>(make<Text>("共有ファイル監視", title, 1)),
                                   make<IconView>(Icon::Gear, c.onSurfaceVariant)}))),
            make<Padding>(EdgeInsets::all(16),
                          make<Wrap>(12, 8,
                                     std::vector<WidgetPtr>{button("ファイルを追加", Icon::Plus),
                                                            button("監視停止", Icon::Gear),
                                                            button("通知テスト", Icon::Plus)})),
            make<Expanded>(make<Align>(Alignment::center(),
                                       make<Text>("監視対象ファイルがありません。\n"
                                                  "「ファイルを追加」から登録してください。",
                                                  message)))});
  }
};

}  // namespace

TEST_F(Widgets, SingleChildLayoutsPlaceTheirChild) {
  FrameContext context{theme, text, 1};
  auto leaf = std::make_shared<SizedBox>(40, 20);
  Padding padding(EdgeInsets{4, 6, 8, 10}, leaf);
  // Width is 40 + 4 + 8 = 52 and height 20 + 6 + 10 = 36; the child then sits at the left and top
  // insets.
  EXPECT_EQ(padding.layout(context, BoxConstraints::loose({200, 200})), (Size{52, 36}));
  Point offset;
  padding.forEachChild([&](const Widget&, Point p) { offset = p; });
  EXPECT_EQ(offset, (Point{4, 6}));

  Align align(Alignment::center(), leaf);
  // Align takes all the room that loose constraints offer, then centres the leaf: (200 - 40) / 2 =
  // 80 and (100 - 20) / 2 = 40.
  EXPECT_EQ(align.layout(context, BoxConstraints::loose({200, 100})), (Size{200, 100}));
  align.forEachChild([&](const Widget&, Point p) { offset = p; });
  EXPECT_EQ(offset, (Point{80, 40}));
}

TEST_F(Widgets, TextWrapsAndEllipsizesToItsWidthInLogicalPixelsAtAnyScale) {
  for (float scale : {1.0f, 1.25f, 1.5f, 2.0f}) {
    SCOPED_TRACE(scale);
    FrameContext context{theme, text, scale};
    Text oneLine("\\\\fs01\\share\\部署\\とても長い名前の報告書.xlsx", body(), 1);
    const Size size = oneLine.layout(context, BoxConstraints::loose({120, 100}));
    EXPECT_LE(size.width, 120);
    // One line advances 14 * 1.4 = 19.6 logical pixels. The tolerance leaves room for rounding to
    // device pixels; a second line would overshoot it by far, so this also proves the limit of one
    // line.
    EXPECT_NEAR(size.height, 14 * 1.4f, 1.0f);
    Text wrapped("監視対象ファイルがありません。", body(), 0);
    const Size twoLines = wrapped.layout(context, BoxConstraints::loose({120, 100}));
    // With 0 as the line limit the text may wrap freely; two lines come to 39.2.
    EXPECT_NEAR(twoLines.height, 2 * 14 * 1.4f, 1.5f);
  }
}

TEST_F(Widgets, SampleScreenLaysOutAndRendersAtEveryScale) {
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    WidgetPtr screen = sampleScreen();
    // The pixmap is in device pixels, 1280 by 720 at scale 2, while the screen's own size must
    // remain 640 by 360 logical pixels.
    Pixmap pixmap(static_cast<int>(640 * scale), static_cast<int>(360 * scale));
    renderFrame(*screen, theme, text, scale, pixmap);
    EXPECT_EQ(screen->size(), (Size{640, 360}));
    // The header's background and the first button's fill, in device pixels.
    EXPECT_EQ(pixmap.colorAt(static_cast<int>(400 * scale), static_cast<int>(4 * scale)),
              theme.colors.surfaceContainer);
    // The header is about 12 + 22 * 1.4 + 12 = 55 high, and 16 of padding puts the buttons near y
    // 71, so y 84 is inside the first one. Its left edge is at x 16, so x 24 falls in the 24-pixel
    // side padding, clear of icon and label.
    EXPECT_EQ(pixmap.colorAt(static_cast<int>(24 * scale), static_cast<int>(84 * scale)),
              theme.colors.primary);
    EXPECT_TRUE(pixmap.writePng(
        picturePath("widgets_sample_" + std::to_string(static_cast<int>(scale * 100)) + ".png")));
  }
}

TEST_F(Widgets, SemanticViewAndHitTestFollowTheLaidOutTree) {
  WidgetPtr screen = sampleScreen();
  FrameContext context{theme, text, 1};
  // Tight constraints force exactly 640 by 360, and this call must come before semanticTree and
  // hitTest, which rely on the laid-out positions.
  screen->layout(context, BoxConstraints::tight({640, 360}));

  const SemanticNode root = semanticTree(*screen);
  EXPECT_EQ(root.semantics.role, Role::Group);
  EXPECT_EQ(root.bounds, (Rect{0, 0, 640, 360}));
  std::vector<std::string> texts;
  const SemanticNode* gear = nullptr;
  // A std::function, because the lambda has to call itself by name. The gear pointer it stores
  // points into root, so root must outlive it.
  std::function<void(const SemanticNode&)> walk = [&](const SemanticNode& node) {
    if (node.semantics.role == Role::Text) {
      texts.push_back(node.semantics.label);
    }
    // The second button carries a gear too; the position limit picks the header's, which stands at
    // the far right.
    if (node.semantics.role == Role::Icon && node.bounds.x > 500) {
      gear = &node;
    }
    for (const SemanticNode& child : node.children) {
      walk(child);
    }
  };
  walk(root);
  // The title, three button labels and the message. The walk visits parents before children and
  // children in order, so the header's title comes first.
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "共有ファイル監視");
  EXPECT_EQ(texts[1], "ファイルを追加");
  ASSERT_NE(gear, nullptr);
  EXPECT_FLOAT_EQ(gear->bounds.right(), 640 - 16);  // the header's end padding

  const Point onGear{gear->bounds.x + 12, gear->bounds.y + 12};
  const std::vector<const Widget*> hits = hitTest(*screen, onGear);
  ASSERT_FALSE(hits.empty());
  // Hits run from the outermost widget to the innermost, so the screen is first and the icon last.
  EXPECT_EQ(hits.front(), screen.get());
  EXPECT_EQ(hits.back()->semantics().role, Role::Icon);
  EXPECT_TRUE(hitTest(*screen, {700, 10}).empty());
}

TEST_F(Widgets, CentredTextCentresEachLine) {
  // Two lines of different length, centred in a 400-wide box: the shorter line starts further in,
  // and both have as much room on the left as on the right.
  Text centred("監視対象ファイル一覧\n追加する", body(), 0, TextAlign::Center);
  // The no-op deleter lets the box share a Text that lives on the stack. That Text is declared
  // before the box and so is destroyed after it.
  SizedBox box(400, -1, std::shared_ptr<Text>(&centred, [](Text*) {}));
  FrameContext context{theme, text, 1};
  box.layout(context, BoxConstraints::loose({400, 200}));
  Pixmap pixmap(400, 60);
  pixmap.clear(theme.colors.surface);
  Canvas canvas(pixmap);
  box.paint(context, canvas, {0, 0});
  // Finds the leftmost and rightmost columns that differ from the background between two rows,
  // bottom excluded. With no ink it returns {400, -1}.
  auto inkSpan = [&](int top, int bottom) {
    int left = 400, right = -1;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < 400; ++x) {
        if (pixmap.colorAt(x, y) != theme.colors.surface) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    return std::pair{left, right};
  };
  // Lines are about 19.6 pixels high, so row 19, where they meet, belongs to neither span.
  const auto [left1, right1] = inkSpan(0, 19);
  const auto [left2, right2] = inkSpan(20, 39);
  // At roughly 14 pixels a character, ten characters against four make the shorter line start
  // about (140 - 56) / 2 = 42 pixels further in; 20 is a cautious bound.
  EXPECT_GT(left2, left1 + 20);
  // The last column is 399, so 399 - right is the empty margin on the right. A few pixels are
  // allowed because glyph ink does not fill its advance evenly.
  EXPECT_NEAR(left1, 399 - right1, 3);
  EXPECT_NEAR(left2, 399 - right2, 3);
}
