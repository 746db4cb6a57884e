#pragma once

#include <algorithm>
#include <limits>

#include "ui/geometry.h"

namespace tallowin::ui {

inline constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// Space around a box, in logical pixels.
struct EdgeInsets {
  float left = 0, top = 0, right = 0, bottom = 0;

  static constexpr EdgeInsets all(float v) { return {v, v, v, v}; }
  static constexpr EdgeInsets symmetric(float horizontal, float vertical) {
    return {horizontal, vertical, horizontal, vertical};
  }
  constexpr float horizontal() const { return left + right; }
  constexpr float vertical() const { return top + bottom; }
};

// The sizes a box may take: a parent hands these down, the child answers with a size inside them.
struct BoxConstraints {
  float minWidth = 0;
  float maxWidth = kUnbounded;
  float minHeight = 0;
  float maxHeight = kUnbounded;

  static BoxConstraints tight(Size size) {
    return {size.width, size.width, size.height, size.height};
  }
  static BoxConstraints loose(Size size) { return {0, size.width, 0, size.height}; }

  bool hasBoundedWidth() const { return maxWidth < kUnbounded; }
  bool hasBoundedHeight() const { return maxHeight < kUnbounded; }
  bool isTight() const { return minWidth >= maxWidth && minHeight >= maxHeight; }

  // The nearest size that satisfies these constraints.
  Size constrain(Size size) const {
    return {std::clamp(size.width, minWidth, std::max(minWidth, maxWidth)),
            std::clamp(size.height, minHeight, std::max(minHeight, maxHeight))};
  }
  // The largest size allowed, or the smallest where a dimension is unbounded.
  Size biggest() const {
    return {hasBoundedWidth() ? maxWidth : minWidth, hasBoundedHeight() ? maxHeight : minHeight};
  }
  // These constraints with the minimums dropped.
  BoxConstraints loosen() const { return {0, maxWidth, 0, maxHeight}; }
  // The constraints left for a child inside `insets`.
  BoxConstraints deflate(const EdgeInsets& insets) const {
    const float h = insets.horizontal(), v = insets.vertical();
    const float minW = std::max(0.0f, minWidth - h), minH = std::max(0.0f, minHeight - v);
    return {minW, std::max(minW, maxWidth - h), minH, std::max(minH, maxHeight - v)};
  }
  // Tight in width (for example a list entry that spans its list), height as before.
  BoxConstraints withTightWidth(float width) const { return {width, width, minHeight, maxHeight}; }
};

// Where a smaller child sits in a larger box: -1 is the start, 0 the centre, 1 the end.
struct Alignment {
  float x = 0;
  float y = 0;

  static constexpr Alignment center() { return {0, 0}; }
  static constexpr Alignment centerLeft() { return {-1, 0}; }
  static constexpr Alignment centerRight() { return {1, 0}; }
  static constexpr Alignment topLeft() { return {-1, -1}; }
  static constexpr Alignment topCenter() { return {0, -1}; }

  // The offset of a child of `child` size inside a box of `box` size.
  Point offset(Size box, Size child) const {
    return {(box.width - child.width) * (x + 1) / 2, (box.height - child.height) * (y + 1) / 2};
  }
};

}  // namespace tallowin::ui
