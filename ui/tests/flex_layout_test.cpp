/*
 * Checks the layout arithmetic on its own, with plain sizes and measuring functions in place of
 * widgets. An item carries a flex factor, a tight flag and a function that answers a size for
 * given constraints. The tests pass such items to layoutFlex, or bare measuring functions to
 * layoutWrap, and compare the resulting rectangles with values worked out by hand.
 */
#include "ui/flex_layout.h"

#include <gtest/gtest.h>

using namespace tallowin::ui;

namespace {

// A child of a fixed preferred size that takes the nearest size its constraints allow.
FlexItem fixed(float width, float height) {
  // Flex 0 keeps the child out of the sharing of leftover space. The size is captured by value
  // because the function is called after this one has returned.
  return {0, true, [=](const BoxConstraints& c) { return c.constrain({width, height}); }};
}
FlexItem flexible(int flex, bool tight = true) {
  // Prefers 10 by 10, so a width other than 10 shows that a share was forced on it. A tight child
  // must fill its share; a loose one may stay smaller.
  return {flex, tight, [](const BoxConstraints& c) { return c.constrain({10, 10}); }};
}

}  // namespace

TEST(FlexLayout, RowPlacesFixedChildrenByMainAlignment) {
  struct Case {
    MainAxisAlignment alignment;
    float firstX, secondX;
  };
  // Two 20-wide children in a 100-wide row: 60 left over.
  const Case cases[] = {
      {MainAxisAlignment::Start, 0, 20},        {MainAxisAlignment::End, 60, 80},
      {MainAxisAlignment::Center, 30, 50},      {MainAxisAlignment::SpaceBetween, 0, 80},
      {MainAxisAlignment::SpaceAround, 15, 65}, {MainAxisAlignment::SpaceEvenly, 20, 60},
  };
  // SpaceAround gives each child 60 / 2 = 30, half on either side: 15, then 15 + 20 + 30 = 65.
  // SpaceEvenly makes three gaps of 20: 20, then 20 + 20 + 20 = 60.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    FlexOptions options;
    options.mainAlignment = c.alignment;
    const FlexResult r =
        layoutFlex(BoxConstraints::loose({100, 50}), options, {fixed(20, 10), fixed(20, 30)});
    EXPECT_EQ(r.size, (Size{100, 30}));
    EXPECT_FLOAT_EQ(r.childRects[0].x, c.firstX);
    EXPECT_FLOAT_EQ(r.childRects[1].x, c.secondX);
    EXPECT_FLOAT_EQ(r.childRects[0].y, 10);  // centred across the row's 30
  }
}

TEST(FlexLayout, FlexibleChildrenShareWhatIsLeftAfterSpacing) {
  FlexOptions options;
  options.spacing = 10;
  const FlexResult r = layoutFlex(BoxConstraints::tight({200, 40}), options,
                                  {fixed(30, 40), flexible(1), flexible(2), flexible(1, false)});
  // 200 - 30 - 3 * 10 = 140 shared 1:2:1; the loose one keeps its own 10.
  EXPECT_FLOAT_EQ(r.childRects[1].width, 35);
  // One unit of flex is 140 / 4 = 35, so flex 2 gets 70. The 25 that the loose child leaves unused
  // is not handed to the others.
  EXPECT_FLOAT_EQ(r.childRects[2].width, 70);
  EXPECT_FLOAT_EQ(r.childRects[3].width, 10);
  EXPECT_FLOAT_EQ(r.childRects[2].x, 30 + 10 + 35 + 10);
}

TEST(FlexLayout, ColumnStretchesAcrossAndShrinksToContentWhenAsked) {
  FlexOptions options;
  options.axis = Axis::Vertical;
  options.crossAlignment = CrossAxisAlignment::Stretch;
  options.mainSize = MainAxisSize::Min;
  const FlexResult r =
      layoutFlex(BoxConstraints::loose({300, 500}), options, {fixed(20, 40), fixed(50, 60)});
  // Stretch takes the full 300 across, while Min stops the height at 40 + 60 = 100 instead of 500.
  EXPECT_EQ(r.size, (Size{300, 100}));
  EXPECT_EQ(r.childRects[1], (Rect{0, 40, 300, 60}));
}

TEST(FlexLayout, FlexInAnUnboundedAxisFallsBackToOwnSize) {
  FlexOptions options;
  options.axis = Axis::Vertical;
  const FlexResult r =
      layoutFlex(BoxConstraints{0, 100, 0, kUnbounded}, options, {flexible(1), fixed(10, 20)});
  // Without a limit there is no leftover to share, so the flexible child keeps its own 10 and the
  // column is 10 + 20 = 30 high.
  EXPECT_FLOAT_EQ(r.childRects[0].height, 10);
  EXPECT_FLOAT_EQ(r.size.height, 30);
}

TEST(WrapLayout, BreaksIntoRunsWithSpacing) {
  auto box = [](float w, float h) {
    return [=](const BoxConstraints& c) { return c.constrain({w, h}); };
  };
  // 100 wide: 40 + 8 + 40 fit, the third 40 starts a new run.
  const WrapResult r = layoutWrap(BoxConstraints::loose({100, 1000}), 8, 6,
                                  {box(40, 20), box(40, 30), box(40, 20), box(120, 10)});
  EXPECT_EQ(r.childRects[0], (Rect{0, 5, 40, 20}));  // centred in the run's 30
  EXPECT_EQ(r.childRects[1], (Rect{48, 0, 40, 30}));
  // The second run starts at 30 + 6 = 36 and the third at 36 + 20 + 6 = 62, which with its 10
  // makes the total of 72.
  EXPECT_EQ(r.childRects[2], (Rect{0, 36, 40, 20}));
  EXPECT_EQ(r.childRects[3], (Rect{0, 62, 100, 10}));  // too wide: alone, clamped to the width
  EXPECT_EQ(r.size, (Size{100, 72}));
}

TEST(BoxConstraints, DeflateConstrainAndAlign) {
  const BoxConstraints c{10, 100, 20, 50};
  EXPECT_EQ(c.constrain({5, 80}), (Size{10, 50}));
  const BoxConstraints inner = c.deflate(EdgeInsets::symmetric(16, 8));
  // The insets take 32 from the widths and 16 from the heights. 10 - 32 would be negative, so the
  // minimum stops at 0.
  EXPECT_FLOAT_EQ(inner.minWidth, 0);
  EXPECT_FLOAT_EQ(inner.maxWidth, 68);
  EXPECT_FLOAT_EQ(inner.maxHeight, 34);
  EXPECT_EQ(Alignment::center().offset({100, 50}, {20, 10}), (Point{40, 20}));
  EXPECT_EQ(Alignment::centerRight().offset({100, 50}, {20, 10}), (Point{80, 20}));
}
