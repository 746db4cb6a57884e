// Where a tooltip goes beside its control, in logical pixels: the box is the label with 8 pixels
// of padding each side and 4 above and below, and keeps 4 pixels from the control and the view's
// edges.
#include "ui/tooltips.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tallowin::ui;

namespace {

struct PlacementCase {
  std::string name;
  Rect anchor;
  Size label;
  Size view;
  Rect expected;
};

TEST(TooltipPlacement, BelowAndCentredUnlessAnEdgeIsInTheWay) {
  const Size view{400, 300};
  const std::vector<PlacementCase> cases{
      {"centred below the control", {100, 100, 40, 20}, {60, 14}, view, {82, 124, 76, 22}},
      {"kept off the right edge", {370, 100, 24, 24}, {100, 14}, view, {280, 128, 116, 22}},
      {"kept off the left edge", {0, 100, 24, 24}, {100, 14}, view, {4, 128, 116, 22}},
      {"just fits below", {100, 250, 40, 20}, {60, 14}, view, {82, 274, 76, 22}},
      {"above when no room below", {100, 251, 40, 20}, {60, 14}, view, {82, 225, 76, 22}},
      {"wider than the view: from the left edge",
       {40, 100, 20, 20},
       {150, 14},
       {100, 300},
       {4, 124, 166, 22}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Rect placed = Tooltips::place(c.anchor, c.label, c.view);
    EXPECT_FLOAT_EQ(placed.x, c.expected.x);
    EXPECT_FLOAT_EQ(placed.y, c.expected.y);
    EXPECT_FLOAT_EQ(placed.width, c.expected.width);
    EXPECT_FLOAT_EQ(placed.height, c.expected.height);
  }
}

}  // namespace
