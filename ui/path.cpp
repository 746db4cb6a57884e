#include <cmath>
#include <numbers>

#include "ui/canvas.h"

namespace tallowin::ui {

namespace {

// Deepest split of one curve: 2^16 segments is far beyond any on-screen need.
constexpr int kMaxDepth = 16;

Point mid(Point a, Point b) {
  return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

// Distance from `p` to the segment a-b.
float distanceToSegment(Point p, Point a, Point b) {
  const float vx = b.x - a.x;
  const float vy = b.y - a.y;
  const float len2 = vx * vx + vy * vy;
  float t = 0;
  if (len2 > 0) {
    t = std::clamp(((p.x - a.x) * vx + (p.y - a.y) * vy) / len2, 0.0f, 1.0f);
  }
  return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

// A curve lies inside the hull of its control points, so once they are all within `tolerance`
// of the chord the chord is close enough.
void flattenQuad(Point p0, Point p1, Point p2, float tolerance, int depth,
                 std::vector<Point>& out) {
  if (depth >= kMaxDepth || distanceToSegment(p1, p0, p2) <= tolerance) {
    out.push_back(p2);
    return;
  }
  const Point a = mid(p0, p1);
  const Point b = mid(p1, p2);
  const Point m = mid(a, b);
  flattenQuad(p0, a, m, tolerance, depth + 1, out);
  flattenQuad(m, b, p2, tolerance, depth + 1, out);
}

void flattenCubic(Point p0, Point p1, Point p2, Point p3, float tolerance, int depth,
                  std::vector<Point>& out) {
  if (depth >= kMaxDepth ||
      (distanceToSegment(p1, p0, p3) <= tolerance && distanceToSegment(p2, p0, p3) <= tolerance)) {
    out.push_back(p3);
    return;
  }
  const Point a = mid(p0, p1);
  const Point b = mid(p1, p2);
  const Point c = mid(p2, p3);
  const Point ab = mid(a, b);
  const Point bc = mid(b, c);
  const Point m = mid(ab, bc);
  flattenCubic(p0, a, ab, m, tolerance, depth + 1, out);
  flattenCubic(m, bc, c, p3, tolerance, depth + 1, out);
}

}  // namespace

void Path::moveTo(Point p) {
  commands_.push_back({Verb::Move, {p, {}, {}}});
}

void Path::lineTo(Point p) {
  commands_.push_back({Verb::Line, {p, {}, {}}});
}

void Path::quadTo(Point control, Point end) {
  commands_.push_back({Verb::Quad, {control, end, {}}});
}

void Path::cubicTo(Point control1, Point control2, Point end) {
  commands_.push_back({Verb::Cubic, {control1, control2, end}});
}

void Path::arcTo(Point center, float radius, float startAngle, float sweepAngle) {
  auto at = [&](float angle) {
    return Point{center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
  };
  const Point start = at(startAngle);
  if (commands_.empty() || commands_.back().verb == Verb::Close) {
    moveTo(start);
  } else {
    lineTo(start);
  }
  // Cubic pieces of at most a quarter turn; the control arm 4/3 tan(a/4) keeps the ends and
  // midpoint on the circle.
  const int pieces = std::max(
      1, static_cast<int>(std::ceil(std::abs(sweepAngle) / (std::numbers::pi_v<float> / 2))));
  const float step = sweepAngle / static_cast<float>(pieces);
  const float arm = radius * 4.0f / 3.0f * std::tan(step / 4);
  float angle = startAngle;
  for (int i = 0; i < pieces; ++i) {
    const float next = angle + step;
    const Point a = at(angle);
    const Point b = at(next);
    const Point c1{a.x - arm * std::sin(angle), a.y + arm * std::cos(angle)};
    const Point c2{b.x + arm * std::sin(next), b.y - arm * std::cos(next)};
    cubicTo(c1, c2, b);
    angle = next;
  }
}

void Path::close() {
  commands_.push_back({Verb::Close, {}});
}

std::vector<Path::Polyline> Path::flatten(float tolerance) const {
  tolerance = std::max(tolerance, 0.001f);
  std::vector<Polyline> result;
  Point start;
  Point current;
  auto open = [&]() -> std::vector<Point>& {
    if (result.empty() || result.back().closed) {
      // Drawing after close() (or with no moveTo) continues from the current point.
      result.push_back({{current}, false});
    }
    return result.back().points;
  };
  for (const Command& c : commands_) {
    switch (c.verb) {
      case Verb::Move:
        if (!result.empty() && !result.back().closed && result.back().points.size() == 1) {
          result.back().points[0] = c.p[0];  // a lone moveTo is replaced
        } else {
          result.push_back({{c.p[0]}, false});
        }
        start = current = c.p[0];
        break;
      case Verb::Line:
        open().push_back(c.p[0]);
        current = c.p[0];
        break;
      case Verb::Quad:
        flattenQuad(current, c.p[0], c.p[1], tolerance, 0, open());
        current = c.p[1];
        break;
      case Verb::Cubic:
        flattenCubic(current, c.p[0], c.p[1], c.p[2], tolerance, 0, open());
        current = c.p[2];
        break;
      case Verb::Close:
        if (!result.empty() && !result.back().closed) {
          result.back().closed = true;
          current = start;
        }
        break;
    }
  }
  // A lone trailing moveTo draws nothing.
  if (!result.empty() && !result.back().closed && result.back().points.size() == 1) {
    result.pop_back();
  }
  return result;
}

}  // namespace tallowin::ui
