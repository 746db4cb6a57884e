/*
 * Supplies plain value types for positions, extents and rectangles, in floats for layout and in
 * integers for whole pixels, with memberwise equality.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace tallowin::ui {

struct Point {
  float x = 0;
  float y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  float width = 0;
  float height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// An axis-aligned rectangle: left, top, width and height.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  float left() const { return x; }
  float top() const { return y; }
  float right() const { return x + width; }
  float bottom() const { return y + height; }
  bool empty() const { return width <= 0 || height <= 0; }
  // The right and bottom edges are outside, so a point on the border of two adjoining rectangles
  // belongs to just one of them.
  bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < right() && p.y < bottom(); }
  Rect intersect(const Rect& other) const {
    const float l = std::max(x, other.x);
    const float t = std::max(y, other.y);
    const float r = std::min(right(), other.right());
    const float b = std::min(bottom(), other.bottom());
    // Disjoint inputs would give a negative extent, which becomes 0: spans 0 to 10 and 20 to 25
    // give left 20, width 0.
    return {l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
  }
  // The smallest rectangle holding both; an empty one adds nothing.
  Rect united(const Rect& other) const {
    if (other.empty()) {
      return *this;
    }
    if (empty()) {
      return other;
    }
    const float l = std::min(x, other.x);
    const float t = std::min(y, other.y);
    return {l, t, std::max(right(), other.right()) - l, std::max(bottom(), other.bottom()) - t};
  }
  // Rectangles that only touch share no area and don't intersect.
  bool intersects(const Rect& other) const { return !intersect(other).empty(); }
  Rect translated(float dx, float dy) const { return {x + dx, y + dy, width, height}; }
  // Grows every side by d, hence twice d in each extent; a negative d shrinks it and can leave it
  // empty.
  Rect inflated(float d) const { return {x - d, y - d, width + 2 * d, height + 2 * d}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A rectangle of whole pixels.
struct RectI {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const RectI&, const RectI&) = default;
};

}  // namespace tallowin::ui
