#pragma once

#include <functional>
#include <vector>

#include "ui/constraints.h"
#include "ui/geometry.h"

namespace tallowin::ui {

enum class Axis { Horizontal, Vertical };
enum class MainAxisAlignment { Start, End, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class CrossAxisAlignment { Start, End, Center, Stretch };
enum class MainAxisSize { Min, Max };

// One child of a row or column: how it shares the free space and how it lays itself out.
struct FlexItem {
  int flex = 0;       // 0: takes its own size; >0: a share of the space left by the others
  bool tight = true;  // a flexible child must fill its share (false: may be smaller)
  std::function<Size(const BoxConstraints&)> layout;
};

struct FlexOptions {
  Axis axis = Axis::Horizontal;
  MainAxisAlignment mainAlignment = MainAxisAlignment::Start;
  CrossAxisAlignment crossAlignment = CrossAxisAlignment::Center;
  MainAxisSize mainSize = MainAxisSize::Max;
  float spacing = 0;  // between neighbours along the main axis
};

struct FlexResult {
  Size size;
  std::vector<Rect> childRects;  // in the box's own coordinates
};

// Lays out a row (horizontal) or column (vertical): children without flex first, at their own
// size; then the flexible ones share what is left in proportion to their flex; then positions
// along the main axis by the alignment and across it by the cross alignment.
FlexResult layoutFlex(const BoxConstraints& constraints, const FlexOptions& options,
                      const std::vector<FlexItem>& items);

struct WrapResult {
  Size size;
  std::vector<Rect> childRects;
};

// Lays out children left to right, starting a new run below when the next one would not fit:
// `spacing` between neighbours in a run, `runSpacing` between runs.
WrapResult layoutWrap(const BoxConstraints& constraints, float spacing, float runSpacing,
                      const std::vector<std::function<Size(const BoxConstraints&)>>& children);

}  // namespace tallowin::ui
