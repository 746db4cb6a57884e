/*
 * Computes sizes and positions for rows, columns and wrapping runs without knowing any widget:
 * each child is a callback that takes constraints and returns a size. layoutFlex measures the
 * children that keep their own size, then the flexible ones, settles the box's size and finally
 * places the rectangles, with AxisView mapping main and cross to width and height. layoutWrap
 * works in one pass, placing each child as it is measured and correcting its y once the run is
 * complete.
 */
#include "ui/flex_layout.h"

#include <algorithm>

namespace tallowin::ui {
namespace {

// Main and cross extents of sizes and constraints, so one algorithm serves rows and columns.
struct AxisView {
  bool horizontal;
  float main(Size s) const { return horizontal ? s.width : s.height; }
  float cross(Size s) const { return horizontal ? s.height : s.width; }
  float maxMain(const BoxConstraints& c) const { return horizontal ? c.maxWidth : c.maxHeight; }
  float minMain(const BoxConstraints& c) const { return horizontal ? c.minWidth : c.minHeight; }
  float maxCross(const BoxConstraints& c) const { return horizontal ? c.maxHeight : c.maxWidth; }
  float minCross(const BoxConstraints& c) const { return horizontal ? c.minHeight : c.minWidth; }
  BoxConstraints make(float minMain, float maxMain, float minCross, float maxCross) const {
    return horizontal ? BoxConstraints{minMain, maxMain, minCross, maxCross}
                      : BoxConstraints{minCross, maxCross, minMain, maxMain};
  }
  Rect rect(float main, float cross, Size size) const {
    return horizontal ? Rect{main, cross, size.width, size.height}
                      : Rect{cross, main, size.width, size.height};
  }
  Size size(float main, float cross) const {
    return horizontal ? Size{main, cross} : Size{cross, main};
  }
};

}  // namespace

FlexResult layoutFlex(const BoxConstraints& constraints, const FlexOptions& options,
                      const std::vector<FlexItem>& items) {
  const AxisView axis{options.axis == Axis::Horizontal};
  const float maxMain = axis.maxMain(constraints);
  const float maxCross = axis.maxCross(constraints);
  // An unbounded cross extent cannot be filled, so there the children keep their own size and sit
  // at the start.
  const bool stretch =
      options.crossAlignment == CrossAxisAlignment::Stretch && maxCross < kUnbounded;
  const float childMinCross = stretch ? maxCross : 0;
  const bool boundedMain = maxMain < kUnbounded;

  std::vector<Size> sizes(items.size());
  float used = 0;
  float crossExtent = 0;
  int totalFlex = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Without a limit there is no free space to share, so flexible children are then laid out like
    // the others.
    if (items[i].flex > 0 && boundedMain) {
      totalFlex += items[i].flex;
      continue;
    }
    sizes[i] = items[i].layout(axis.make(0, kUnbounded, childMinCross, maxCross));
    used += axis.main(sizes[i]);
    crossExtent = std::max(crossExtent, axis.cross(sizes[i]));
  }
  // The check for an empty list matters: size() - 1 would wrap round to a huge unsigned value.
  const float gaps = items.empty() ? 0 : options.spacing * static_cast<float>(items.size() - 1);
  if (totalFlex > 0) {
    const float free = std::max(0.0f, maxMain - used - gaps);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].flex <= 0) {
        continue;
      }
      // With 300 of room, 100 used and two gaps of 10, 180 is free: flex 1 gets 60 and flex 2 gets
      // 120.
      const float share = free * static_cast<float>(items[i].flex) / static_cast<float>(totalFlex);
      // A child that is not tight may take less; the rest goes to leftover below, not to the other
      // children.
      sizes[i] =
          items[i].layout(axis.make(items[i].tight ? share : 0, share, childMinCross, maxCross));
      used += axis.main(sizes[i]);
      crossExtent = std::max(crossExtent, axis.cross(sizes[i]));
    }
  }
  used += gaps;

  float mainExtent = options.mainSize == MainAxisSize::Max && boundedMain ? maxMain : used;
  mainExtent = std::max(mainExtent, axis.minMain(constraints));
  if (stretch) {
    crossExtent = maxCross;
  }
  crossExtent = std::clamp(crossExtent, axis.minCross(constraints), std::max(maxCross, 0.0f));

  // Zero when the children overflow, so alignment then adds nothing and they run on past the end.
  const float leftover = std::max(0.0f, mainExtent - used);
  const float count = static_cast<float>(items.size());
  float leading = 0;
  float between = options.spacing;
  // For three children and 60 left over, SpaceBetween adds 30 to each gap, SpaceAround 20 with 10
  // at the ends, SpaceEvenly 15 everywhere.
  switch (options.mainAlignment) {
    case MainAxisAlignment::Start:
      break;
    case MainAxisAlignment::End:
      leading = leftover;
      break;
    case MainAxisAlignment::Center:
      leading = leftover / 2;
      break;
    case MainAxisAlignment::SpaceBetween:
      // A single child has no gap to widen and the division would be by zero; it stays at the
      // start.
      between += items.size() > 1 ? leftover / (count - 1) : 0;
      break;
    case MainAxisAlignment::SpaceAround:
      between += items.empty() ? 0 : leftover / count;
      leading = items.empty() ? 0 : leftover / count / 2;
      break;
    case MainAxisAlignment::SpaceEvenly:
      between += leftover / (count + 1);
      leading = leftover / (count + 1);
      break;
  }

  FlexResult result;
  result.size = axis.size(mainExtent, crossExtent);
  result.childRects.reserve(items.size());
  float position = leading;
  for (const Size& size : sizes) {
    float cross = 0;
    switch (options.crossAlignment) {
      case CrossAxisAlignment::Start:
      case CrossAxisAlignment::Stretch:
        break;
      case CrossAxisAlignment::End:
        cross = crossExtent - axis.cross(size);
        break;
      case CrossAxisAlignment::Center:
        cross = (crossExtent - axis.cross(size)) / 2;
        break;
    }
    result.childRects.push_back(axis.rect(position, cross, size));
    position += axis.main(size) + between;
  }
  return result;
}

WrapResult layoutWrap(const BoxConstraints& constraints, float spacing, float runSpacing,
                      const std::vector<std::function<Size(const BoxConstraints&)>>& children) {
  WrapResult result;
  const float maxWidth = constraints.maxWidth;
  const BoxConstraints childConstraints{0, maxWidth, 0, kUnbounded};
  float x = 0, y = 0, runHeight = 0, widest = 0;
  std::size_t runStart = 0;
  // Reads y, runHeight and runStart by reference, so it has to be called before they move on to
  // the next run.
  auto finishRun = [&](std::size_t end) {
    // Children of a run share its line: each is centred in the run's height.
    for (std::size_t i = runStart; i < end; ++i) {
      Rect& r = result.childRects[i];
      r.y = y + (runHeight - r.height) / 2;
    }
  };
  for (const auto& layout : children) {
    const Size size = layout(childConstraints);
    const bool startsRun = result.childRects.size() == runStart;
    // The first child of a run is placed even when too wide, so no run is left empty. At a width
    // of 100 with spacing 10, 50 and 40 fit exactly and the next child wraps.
    if (!startsRun && x + spacing + size.width > maxWidth) {
      finishRun(result.childRects.size());
      y += runHeight + runSpacing;
      x = 0;
      runHeight = 0;
      runStart = result.childRects.size();
    } else if (!startsRun) {
      x += spacing;
    }
    result.childRects.push_back({x, y, size.width, size.height});
    x += size.width;
    widest = std::max(widest, x);
    runHeight = std::max(runHeight, size.height);
  }
  // The last run has no later child to close it.
  finishRun(result.childRects.size());
  result.size = constraints.constrain({widest, children.empty() ? 0 : y + runHeight});
  return result;
}

}  // namespace tallowin::ui
