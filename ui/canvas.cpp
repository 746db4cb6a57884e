#include "ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tallowin::ui {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Curves are flattened finer than Path's default: a chord's sagitta shows directly as an error
// in edge coverage.
constexpr float kFlatness = 0.05f;
// Coordinates beyond this are clamped before they become pixel indices.
constexpr float kFar = 1.0e8f;

// floor(v) as an int, safe for huge values and NaN (which goes far left).
int floorToInt(float v) {
  if (!(v > -kFar)) {
    return static_cast<int>(-kFar);
  }
  if (!(v < kFar)) {
    return static_cast<int>(kFar);
  }
  return static_cast<int>(std::floor(v));
}

int ceilToInt(float v) {
  return -floorToInt(-v);
}

// x * y / 255 for bytes, rounded to nearest.
std::uint32_t mul255(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// Source-over of an opaque-packed colour at alpha `a` onto an opaque pixel, two channels per
// multiply; exact for a = 0 and a = 255, rounded to nearest otherwise.
inline std::uint32_t blend(std::uint32_t dst, std::uint32_t src, std::uint32_t a) {
  const std::uint32_t ia = 255 - a;
  std::uint32_t rb = (src & 0xFF00FFu) * a + (dst & 0xFF00FFu) * ia + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  std::uint32_t ag = ((src >> 8) & 0xFF00FFu) * a + ((dst >> 8) & 0xFF00FFu) * ia + 0x800080u;
  ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
  return ag | rb;
}

inline void blendSpan(std::uint32_t* p, int n, std::uint32_t src, std::uint32_t a) {
  if (a == 255) {
    std::fill_n(p, n, src);
  } else if (a != 0) {
    // blend() with the source terms hoisted out of the loop.
    const std::uint32_t ia = 255 - a;
    const std::uint32_t srb = (src & 0xFF00FFu) * a + 0x800080u;
    const std::uint32_t sag = ((src >> 8) & 0xFF00FFu) * a + 0x800080u;
    for (int i = 0; i < n; ++i) {
      const std::uint32_t d = p[i];
      std::uint32_t rb = srb + (d & 0xFF00FFu) * ia;
      rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
      std::uint32_t ag = sag + ((d >> 8) & 0xFF00FFu) * ia;
      ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
      p[i] = ag | rb;
    }
  }
}

inline void blendPixel(std::uint32_t* p, std::uint32_t src, std::uint32_t a) {
  if (a == 255) {
    *p = src;
  } else if (a != 0) {
    *p = blend(*p, src, a);
  }
}

// Colour alpha scaled by a coverage of 0 to 1, rounded.
inline std::uint32_t alphaFor(float coverage, float alpha) {
  return static_cast<std::uint32_t>(std::clamp(coverage, 0.0f, 1.0f) * alpha + 0.5f);
}

// A rectangle with rounded corners (a circle when the radius is half of both sides), as a signed
// distance field: negative inside.
struct RoundBox {
  float cx, cy;  // centre
  float hx, hy;  // half width and height
  float r;       // corner radius, at most min(hx, hy)

  float distance(float px, float py) const {
    const float qx = std::abs(px - cx) - (hx - r);
    const float qy = std::abs(py - cy) - (hy - r);
    const float ox = std::max(qx, 0.0f);
    const float oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
  }

  // Half width of the set {distance <= level} on the horizontal line at `py` (negative when the
  // line misses it). That set is again a rounded box, grown or shrunk by `level`.
  float halfWidth(float py, float level) const {
    const float hxl = hx + level;
    const float hyl = hy + level;
    if (hxl <= 0 || hyl <= 0) {
      return -1;
    }
    const float rl = std::clamp(r + level, 0.0f, std::min(hxl, hyl));
    const float dy = std::abs(py - cy);
    if (dy > hyl) {
      return -1;
    }
    const float core = hyl - rl;
    if (dy <= core) {
      return hxl;
    }
    const float t = dy - core;
    return hxl - rl + std::sqrt(std::max(rl * rl - t * t, 0.0f));
  }

  // Coverage of pixel-centred samples: exact area for straight axis-aligned edges.
  // Coverage of the pixel centred at (px, py): from the distance at the centre, and never more
  // than the pixel's overlap with the bounding box, which keeps boxes thinner than a pixel right.
  float coverage(float px, float py) const {
    const float ox = std::min(hx - std::abs(px - cx) + 0.5f, std::min(2 * hx, 1.0f));
    const float oy = std::min(hy - std::abs(py - cy) + 0.5f, std::min(2 * hy, 1.0f));
    return std::clamp(std::min(0.5f - distance(px, py), ox * oy), 0.0f, 1.0f);
  }
};

struct Interval {
  int begin = 0;
  int end = 0;  // exclusive
  bool contains(int x) const { return x >= begin && x < end; }
};

// Pixels of the row at `py` whose coverage may be above zero.
Interval touchedPixels(const RoundBox& box, float py) {
  const float hw = box.halfWidth(py, 0.5f);
  if (hw < 0) {
    return {};
  }
  return {floorToInt(box.cx - hw - 0.5f), floorToInt(box.cx + hw - 0.5f) + 1};
}

// Pixels of the row at `py` that are covered completely.
Interval solidPixels(const RoundBox& box, float py) {
  const float hw = box.halfWidth(py, -0.5f);
  if (hw < 0) {
    return {};
  }
  return {ceilToInt(box.cx - hw - 0.5f), floorToInt(box.cx + hw - 0.5f) + 1};
}

// Fills `outer` minus `inner` (when given; inside `outer`): only the pixels along the edges get a
// distance computation, the runs between them are filled solid.
void paintRoundBox(Pixmap& target, int cx0, int cy0, int cx1, int cy1, const RoundBox& outer,
                   const RoundBox* inner, Color color) {
  if (color.a == 0) {
    return;
  }
  const std::uint32_t src = color.packed() | 0xFF000000u;
  const std::uint32_t solidAlpha = color.a;
  const float alpha = color.a;
  const int y0 = std::max(cy0, floorToInt(outer.cy - outer.hy - 0.5f));
  const int y1 = std::min(cy1, ceilToInt(outer.cy + outer.hy + 0.5f));
  for (int y = y0; y < y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    Interval touched = touchedPixels(outer, py);
    touched.begin = std::max(touched.begin, cx0);
    touched.end = std::min(touched.end, cx1);
    if (touched.begin >= touched.end) {
      continue;
    }
    const Interval solid = solidPixels(outer, py);
    Interval holeTouched;  // inner coverage above zero
    Interval hole;         // inner coverage complete: nothing to draw
    if (inner != nullptr) {
      holeTouched = touchedPixels(*inner, py);
      hole = solidPixels(*inner, py);
    }
    std::uint32_t* row = target.data() + static_cast<std::size_t>(y) * target.width();
    int x = touched.begin;
    while (x < touched.end) {
      if (hole.contains(x)) {
        x = hole.end;
        continue;
      }
      if (solid.contains(x) && !holeTouched.contains(x)) {
        int end = std::min(solid.end, touched.end);
        if (holeTouched.begin > x && holeTouched.begin < end) {
          end = holeTouched.begin;
        }
        blendSpan(row + x, end - x, src, solidAlpha);
        x = end;
        continue;
      }
      const float px = static_cast<float>(x) + 0.5f;
      float cover = outer.coverage(px, py);
      if (inner != nullptr) {
        cover -= inner->coverage(px, py);
      }
      blendPixel(row + x, src, alphaFor(cover, alpha));
      ++x;
    }
  }
}

// Scanline rasterizer with exact area coverage: every edge adds its signed area and cover to the
// cells it crosses in an accumulation buffer; a running sum along each row then yields the
// winding-weighted coverage of each pixel. Non-zero filling takes |sum| clamped to 1.
class Rasterizer {
 public:
  // Rasterizes into the device pixels [x0, x1) x [y0, y1); `buffer` is all zeros and is left so.
  Rasterizer(std::vector<float>& buffer, int x0, int y0, int x1, int y1)
      : buffer_(buffer), ox_(x0), oy_(y0), width_(x1 - x0), height_(y1 - y0), stride_(width_ + 2) {
    const std::size_t needed = static_cast<std::size_t>(stride_) * height_;
    if (buffer_.size() < needed) {
      buffer_.resize(needed, 0.0f);
    }
  }

  void addPolygon(const Point* points, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      addLine(points[i], points[i + 1 == count ? 0 : i + 1]);
    }
  }

  // Adds the polygon wound the same way as every other polygon added this way, so that
  // overlapping pieces (a stroke's segments and joins) sum up instead of cancelling.
  void addPositivePolygon(const Point* points, std::size_t count) {
    float area = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const Point a = points[i];
      const Point b = points[i + 1 == count ? 0 : i + 1];
      area += a.x * b.y - b.x * a.y;
    }
    if (area >= 0) {
      addPolygon(points, count);
    } else {
      for (std::size_t i = count; i-- > 0;) {
        addLine(points[i], points[i == 0 ? count - 1 : i - 1]);
      }
    }
  }

  void addLine(Point a, Point b) {
    float ax = a.x - ox_;
    float ay = a.y - oy_;
    float bx = b.x - ox_;
    float by = b.y - oy_;
    if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by)) ||
        ay == by) {
      return;
    }
    float dir = 1;
    if (ay > by) {
      std::swap(ax, bx);
      std::swap(ay, by);
      dir = -1;
    }
    const float h = static_cast<float>(height_);
    if (by <= 0 || ay >= h) {
      return;
    }
    const float dxdy = (bx - ax) / (by - ay);
    if (!std::isfinite(dxdy)) {
      return;  // too flat to cover anything
    }
    if (ay < 0) {
      ax += (0 - ay) * dxdy;
      ay = 0;
    }
    if (by > h) {
      bx = ax + (h - ay) * dxdy;
      by = h;
    }
    // Split where the edge crosses the left and right sides; the pieces outside are pressed onto
    // the side, where they still carry their cover (left) or fall out of view (right).
    const float w = static_cast<float>(width_);
    float splits[2];
    int splitCount = 0;
    for (const float side : {0.0f, w}) {
      if ((ax < side) != (bx < side) && dxdy != 0) {
        const float y = std::clamp(ay + (side - ax) / dxdy, ay, by);
        splits[splitCount++] = y;
      }
    }
    if (splitCount == 2 && splits[0] > splits[1]) {
      std::swap(splits[0], splits[1]);
    }
    float ys = ay;
    float xs = ax;
    for (int i = 0; i <= splitCount; ++i) {
      const float ye = i < splitCount ? splits[i] : by;
      const float xe = i < splitCount ? ax + (ye - ay) * dxdy : bx;
      addInside(std::clamp(xs, 0.0f, w), ys, std::clamp(xe, 0.0f, w), ye, dir);
      xs = xe;
      ys = ye;
    }
  }

  // Blends `color` by the accumulated coverage and zeroes the buffer again.
  void paint(Pixmap& target, Color color) {
    if (maxCell_ < 0) {
      return;
    }
    const std::uint32_t src = color.packed() | 0xFF000000u;
    const float alpha = color.a;
    for (int r = minRow_; r <= maxRow_; ++r) {
      float* line = buffer_.data() + static_cast<std::size_t>(r) * stride_;
      std::uint32_t* row = target.data() + static_cast<std::size_t>(oy_ + r) * target.width() + ox_;
      float sum = 0;
      const int last = std::min(maxCell_, width_ - 1);
      for (int c = minCell_; c <= last; ++c) {
        sum += line[c];
        line[c] = 0;
        blendPixel(row + c, src, alphaFor(std::abs(sum), alpha));
      }
      for (int c = std::max(last + 1, minCell_); c <= maxCell_; ++c) {
        line[c] = 0;
      }
    }
    minCell_ = minRow_ = 1 << 30;
    maxCell_ = maxRow_ = -1;
  }

 private:
  // An edge within the buffer, ya < yb, 0 <= x <= width.
  void addInside(float xa, float ya, float xb, float yb, float dir) {
    if (!(yb > ya)) {
      return;
    }
    const float dxdy = (xb - xa) / (yb - ya);
    const int r0 = static_cast<int>(ya);
    const int r1 = std::min(height_, ceilToInt(yb));
    minRow_ = std::min(minRow_, r0);
    maxRow_ = std::max(maxRow_, r1 - 1);
    for (int r = r0; r < r1; ++r) {
      const float y0 = std::max(ya, static_cast<float>(r));
      const float y1 = std::min(yb, static_cast<float>(r + 1));
      if (y1 <= y0) {
        continue;
      }
      const float x0 = y0 == ya ? xa : std::clamp(xa + (y0 - ya) * dxdy, 0.0f, float(width_));
      const float x1 = y1 == yb ? xb : std::clamp(xa + (y1 - ya) * dxdy, 0.0f, float(width_));
      addRowPiece(r, x0, x1, (y1 - y0) * dir);
    }
  }

  // A piece of edge inside row `r` spanning `height` (signed) from x0 to x1. In each cell it
  // crosses, the part of the pixel right of the edge is covered; the cells further right get the
  // full height through the running sum.
  void addRowPiece(int r, float x0, float x1, float height) {
    if (x0 > x1) {
      std::swap(x0, x1);
    }
    float* line = buffer_.data() + static_cast<std::size_t>(r) * stride_;
    const int c0 = std::min(static_cast<int>(x0), width_);
    const int c1 = std::max(c0, std::min(ceilToInt(x1) - 1, width_));
    minCell_ = std::min(minCell_, c0);
    maxCell_ = std::max(maxCell_, c1 + 1);
    if (c0 == c1) {
      const float f = 0.5f * (x0 + x1) - static_cast<float>(c0);
      line[c0] += height * (1 - f);
      line[c0 + 1] += height * f;
      return;
    }
    const float k = height / (x1 - x0);  // height per unit of x
    const float w0 = static_cast<float>(c0 + 1) - x0;
    line[c0] += k * w0 * (0.5f * w0);
    line[c0 + 1] += k * w0 * (1 - 0.5f * w0);
    for (int c = c0 + 1; c < c1; ++c) {
      line[c] += 0.5f * k;
      line[c + 1] += 0.5f * k;
    }
    const float w1 = x1 - static_cast<float>(c1);
    line[c1] += k * w1 * (1 - 0.5f * w1);
    line[c1 + 1] += k * w1 * (0.5f * w1);
  }

  std::vector<float>& buffer_;
  int ox_, oy_, width_, height_, stride_;
  int minCell_ = 1 << 30;
  int maxCell_ = -1;
  int minRow_ = 1 << 30;
  int maxRow_ = -1;
};

// Steps for an arc of `radius` so that chords stay within `tolerance` of it.
int arcSteps(float radius, float sweep, float tolerance = 0.1f) {
  if (radius <= tolerance) {
    return std::max(2, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 4))));
  }
  const float step = 2 * std::acos(1 - tolerance / radius);
  return std::clamp(static_cast<int>(std::ceil(std::abs(sweep) / step)), 1, 1024);
}

// A pie slice at `c` from `start` sweeping `sweep` radians: the join and cap pieces of strokes.
void pie(std::vector<Point>& out, Point c, float radius, float start, float sweep) {
  out.clear();
  if (std::abs(sweep) < kPi * 2 - 1e-4f) {
    out.push_back(c);
  }
  const int steps = arcSteps(radius, sweep);
  for (int i = 0; i <= steps; ++i) {
    const float a = start + sweep * static_cast<float>(i) / static_cast<float>(steps);
    out.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
  }
}

}  // namespace

Canvas::Canvas(Pixmap& target) : target_(target) {
  state_.clip = {0, 0, static_cast<float>(target.width()), static_cast<float>(target.height())};
}

void Canvas::save() {
  saved_.push_back(state_);
}

void Canvas::restore() {
  if (!saved_.empty()) {
    state_ = saved_.back();
    saved_.pop_back();
  }
}

void Canvas::clipRect(const Rect& rect) {
  // The clip is kept on whole device pixels.
  auto edge = [](float v) { return static_cast<float>(floorToInt(v + 0.5f)); };
  const float l = edge(rect.left() + state_.dx);
  const float t = edge(rect.top() + state_.dy);
  const float r = edge(rect.right() + state_.dx);
  const float b = edge(rect.bottom() + state_.dy);
  state_.clip = state_.clip.intersect({l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)});
}

void Canvas::translate(float dx, float dy) {
  state_.dx += dx;
  state_.dy += dy;
}

Rect Canvas::clipBounds() const {
  return state_.clip.translated(-state_.dx, -state_.dy);
}

Canvas::DeviceClip Canvas::deviceClip() const {
  const Rect& c = state_.clip;
  DeviceClip d{std::max(0, floorToInt(c.left())), std::max(0, floorToInt(c.top())),
               std::min(target_.width(), floorToInt(c.right())),
               std::min(target_.height(), floorToInt(c.bottom()))};
  if (d.x1 < d.x0 || d.y1 < d.y0 || c.empty()) {
    d.x1 = d.x0;
    d.y1 = d.y0;
  }
  return d;
}

void Canvas::fillRect(const Rect& rect, Color color) {
  const DeviceClip clip = deviceClip();
  const float l = rect.left() + state_.dx;
  const float t = rect.top() + state_.dy;
  const float r = rect.right() + state_.dx;
  const float b = rect.bottom() + state_.dy;
  if (color.a == 0 || !(r > l) || !(b > t)) {
    return;
  }
  const int x0 = std::max(clip.x0, floorToInt(l));
  const int x1 = std::min(clip.x1, ceilToInt(r));
  const int y0 = std::max(clip.y0, floorToInt(t));
  const int y1 = std::min(clip.y1, ceilToInt(b));
  if (x0 >= x1 || y0 >= y1) {
    return;
  }
  // Exact area coverage: each pixel gets the product of its row and column overlaps.
  auto overlap = [](int i, float lo, float hi) {
    return std::clamp(std::min(hi, static_cast<float>(i + 1)) - std::max(lo, static_cast<float>(i)),
                      0.0f, 1.0f);
  };
  const std::uint32_t src = color.packed() | 0xFF000000u;
  const float alpha = color.a;
  const float leftCover = overlap(x0, l, r);
  const float rightCover = overlap(x1 - 1, l, r);
  for (int y = y0; y < y1; ++y) {
    const float rowCover = overlap(y, t, b);
    std::uint32_t* row = target_.data() + static_cast<std::size_t>(y) * target_.width();
    blendPixel(row + x0, src, alphaFor(leftCover * rowCover, alpha));
    if (x1 - 1 > x0) {
      // The columns between the first and the last are covered completely across.
      blendSpan(row + x0 + 1, x1 - x0 - 2, src, alphaFor(rowCover, alpha));
      blendPixel(row + x1 - 1, src, alphaFor(rightCover * rowCover, alpha));
    }
  }
}

void Canvas::fillRoundedRect(const Rect& rect, float radius, Color color) {
  if (!(radius > 0)) {
    fillRect(rect, color);
    return;
  }
  if (rect.empty()) {
    return;
  }
  const DeviceClip clip = deviceClip();
  const float hx = rect.width * 0.5f;
  const float hy = rect.height * 0.5f;
  const RoundBox box{rect.x + hx + state_.dx, rect.y + hy + state_.dy, hx, hy,
                     std::min({radius, hx, hy})};
  paintRoundBox(target_, clip.x0, clip.y0, clip.x1, clip.y1, box, nullptr, color);
}

void Canvas::strokeRoundedRect(const Rect& rect, float radius, float width, Color color) {
  if (rect.empty() || !(width > 0)) {
    return;
  }
  if (width * 2 >= std::min(rect.width, rect.height)) {
    fillRoundedRect(rect, radius, color);
    return;
  }
  const DeviceClip clip = deviceClip();
  const float hx = rect.width * 0.5f;
  const float hy = rect.height * 0.5f;
  const float cx = rect.x + hx + state_.dx;
  const float cy = rect.y + hy + state_.dy;
  const float r = std::clamp(radius, 0.0f, std::min(hx, hy));
  const RoundBox outer{cx, cy, hx, hy, r};
  const RoundBox inner{cx, cy, hx - width, hy - width,
                       std::clamp(r - width, 0.0f, std::min(hx, hy) - width)};
  paintRoundBox(target_, clip.x0, clip.y0, clip.x1, clip.y1, outer, &inner, color);
}

void Canvas::fillCircle(Point center, float radius, Color color) {
  if (!(radius > 0)) {
    return;
  }
  const DeviceClip clip = deviceClip();
  const RoundBox box{center.x + state_.dx, center.y + state_.dy, radius, radius, radius};
  paintRoundBox(target_, clip.x0, clip.y0, clip.x1, clip.y1, box, nullptr, color);
}

void Canvas::strokeCircle(Point center, float radius, float width, Color color) {
  if (!(radius > 0) || !(width > 0)) {
    return;
  }
  if (width >= radius) {
    fillCircle(center, radius, color);
    return;
  }
  const DeviceClip clip = deviceClip();
  const float cx = center.x + state_.dx;
  const float cy = center.y + state_.dy;
  const RoundBox outer{cx, cy, radius, radius, radius};
  const float ri = radius - width;
  const RoundBox inner{cx, cy, ri, ri, ri};
  paintRoundBox(target_, clip.x0, clip.y0, clip.x1, clip.y1, outer, &inner, color);
}

void Canvas::fillPath(const Path& path, Color color) {
  if (color.a == 0) {
    return;
  }
  const std::vector<Path::Polyline> lines = path.flatten(kFlatness);
  float minX = kFar, minY = kFar, maxX = -kFar, maxY = -kFar;
  for (const Path::Polyline& line : lines) {
    for (const Point& p : line.points) {
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
  }
  const DeviceClip clip = deviceClip();
  const int x0 = std::max(clip.x0, floorToInt(minX + state_.dx));
  const int y0 = std::max(clip.y0, floorToInt(minY + state_.dy));
  const int x1 = std::min(clip.x1, ceilToInt(maxX + state_.dx) + 1);
  const int y1 = std::min(clip.y1, ceilToInt(maxY + state_.dy) + 1);
  if (x0 >= x1 || y0 >= y1) {
    return;
  }
  Rasterizer raster(accumulation_, x0, y0, x1, y1);
  for (const Path::Polyline& line : lines) {
    polygon_.clear();
    for (const Point& p : line.points) {
      polygon_.push_back({p.x + state_.dx, p.y + state_.dy});
    }
    raster.addPolygon(polygon_.data(), polygon_.size());
  }
  raster.paint(target_, color);
}

void Canvas::strokePath(const Path& path, float width, Color color) {
  if (color.a == 0 || !(width > 0)) {
    return;
  }
  const float hw = width * 0.5f;
  std::vector<Path::Polyline> lines = path.flatten(kFlatness);
  float minX = kFar, minY = kFar, maxX = -kFar, maxY = -kFar;
  for (Path::Polyline& line : lines) {
    // Device coordinates, without repeated points.
    std::vector<Point>& pts = line.points;
    std::size_t n = 0;
    for (const Point& p : pts) {
      const Point d{p.x + state_.dx, p.y + state_.dy};
      if (n == 0 || d != pts[n - 1]) {
        pts[n++] = d;
      }
      minX = std::min(minX, d.x);
      minY = std::min(minY, d.y);
      maxX = std::max(maxX, d.x);
      maxY = std::max(maxY, d.y);
    }
    pts.resize(n);
    if (line.closed && n > 1 && pts.front() == pts.back()) {
      pts.pop_back();
    }
  }
  const DeviceClip clip = deviceClip();
  const int x0 = std::max(clip.x0, floorToInt(minX - hw));
  const int y0 = std::max(clip.y0, floorToInt(minY - hw));
  const int x1 = std::min(clip.x1, ceilToInt(maxX + hw) + 1);
  const int y1 = std::min(clip.y1, ceilToInt(maxY + hw) + 1);
  if (x0 >= x1 || y0 >= y1) {
    return;
  }
  Rasterizer raster(accumulation_, x0, y0, x1, y1);
  // Each segment becomes a rectangle; the gap on the outer side of each join is closed by a pie
  // slice and open ends get half discs. The pieces meet along shared edges, so their union has
  // no seams.
  for (const Path::Polyline& line : lines) {
    const std::vector<Point>& pts = line.points;
    const std::size_t n = pts.size();
    if (n == 0) {
      continue;
    }
    if (n == 1) {
      pie(polygon_, pts[0], hw, 0, 2 * kPi);
      raster.addPositivePolygon(polygon_.data(), polygon_.size());
      continue;
    }
    const bool closed = line.closed && n > 2;
    const std::size_t segments = closed ? n : n - 1;
    auto direction = [&](std::size_t i) {
      const Point a = pts[i];
      const Point b = pts[(i + 1) % n];
      const float len = std::hypot(b.x - a.x, b.y - a.y);
      return Point{(b.x - a.x) / len, (b.y - a.y) / len};
    };
    for (std::size_t i = 0; i < segments; ++i) {
      const Point a = pts[i];
      const Point b = pts[(i + 1) % n];
      const Point d = direction(i);
      const Point o{-d.y * hw, d.x * hw};
      const Point quad[4] = {{a.x + o.x, a.y + o.y},
                             {b.x + o.x, b.y + o.y},
                             {b.x - o.x, b.y - o.y},
                             {a.x - o.x, a.y - o.y}};
      raster.addPositivePolygon(quad, 4);
    }
    // Joins at the vertices between two segments.
    for (std::size_t v = closed ? 0 : 1; v < (closed ? n : n - 1); ++v) {
      const Point d1 = direction((v + n - 1) % n);
      const Point d2 = direction(v);
      const float cross = d1.x * d2.y - d1.y * d2.x;
      const float dot = d1.x * d2.x + d1.y * d2.y;
      const float turn = std::atan2(cross, dot);
      if (turn == 0) {
        continue;
      }
      // The outer side is opposite the turn.
      const float side = turn > 0 ? -1.0f : 1.0f;
      const float start = std::atan2(side * d1.x, -side * d1.y);
      pie(polygon_, pts[v], hw, start, turn);
      raster.addPositivePolygon(polygon_.data(), polygon_.size());
    }
    if (!closed) {
      const Point ds = direction(0);
      pie(polygon_, pts[0], hw, std::atan2(ds.x, -ds.y), kPi);
      raster.addPositivePolygon(polygon_.data(), polygon_.size());
      const Point de = direction(n - 2);
      pie(polygon_, pts[n - 1], hw, std::atan2(de.x, -de.y), -kPi);
      raster.addPositivePolygon(polygon_.data(), polygon_.size());
    }
  }
  raster.paint(target_, color);
}

void Canvas::drawMask(int x, int y, int width, int height, const std::uint8_t* mask, int stride,
                      Color color) {
  if (mask == nullptr || width <= 0 || height <= 0 || color.a == 0) {
    return;
  }
  const DeviceClip clip = deviceClip();
  const int ox = x + floorToInt(state_.dx + 0.5f);
  const int oy = y + floorToInt(state_.dy + 0.5f);
  // In 64-bit so that far-off positions cannot overflow.
  const long long lx0 = std::max<long long>(clip.x0, ox);
  const long long ly0 = std::max<long long>(clip.y0, oy);
  const long long lx1 = std::min<long long>(clip.x1, static_cast<long long>(ox) + width);
  const long long ly1 = std::min<long long>(clip.y1, static_cast<long long>(oy) + height);
  if (lx0 >= lx1 || ly0 >= ly1) {
    return;
  }
  const std::uint32_t src = color.packed() | 0xFF000000u;
  const std::uint32_t a = color.a;
  for (long long py = ly0; py < ly1; ++py) {
    const std::uint8_t* m = mask + (py - oy) * stride + (lx0 - ox);
    std::uint32_t* row = target_.data() + py * target_.width();
    for (long long px = lx0; px < lx1; ++px, ++m) {
      const std::uint32_t c = *m;
      if (c != 0) {
        blendPixel(row + px, src, a == 255 ? c : mul255(c, a));
      }
    }
  }
}

bool Canvas::maskArea(int x, int y, int width, int height, MaskArea& area) const {
  const DeviceClip clip = deviceClip();
  area.ox = x + floorToInt(state_.dx + 0.5f);
  area.oy = y + floorToInt(state_.dy + 0.5f);
  // In 64-bit so that far-off positions cannot overflow.
  area.x0 = std::max<long long>(clip.x0, area.ox);
  area.y0 = std::max<long long>(clip.y0, area.oy);
  area.x1 = std::min<long long>(clip.x1, static_cast<long long>(area.ox) + width);
  area.y1 = std::min<long long>(clip.y1, static_cast<long long>(area.oy) + height);
  return area.x0 < area.x1 && area.y0 < area.y1;
}

void Canvas::drawMask(int x, int y, int width, int height, const std::uint8_t* mask, int stride,
                      Color color, const CoverageBlend& blend) {
  MaskArea area{};
  if (mask == nullptr || width <= 0 || height <= 0 || color.a == 0 ||
      !maskArea(x, y, width, height, area)) {
    return;
  }
  const CoverageBlend::Boost boost = blend.boostFor(color);
  const std::uint32_t solid = color.packed() | 0xFF000000u;
  for (long long py = area.y0; py < area.y1; ++py) {
    const std::uint8_t* m = mask + (py - area.oy) * stride + (area.x0 - area.ox);
    std::uint32_t* row = target_.data() + py * target_.width();
    for (long long px = area.x0; px < area.x1; ++px, ++m) {
      if (*m == 0) {
        continue;
      }
      const auto c = static_cast<std::uint8_t>(mul255(boost[*m], color.a));
      if (c == 255) {
        row[px] = solid;  // the inside of a stroke
        continue;
      }
      const std::uint32_t d = row[px];
      row[px] = 0xFF000000u | (std::uint32_t{blend.mix(d >> 16, color.r, c)} << 16) |
                (std::uint32_t{blend.mix(d >> 8, color.g, c)} << 8) | blend.mix(d, color.b, c);
    }
  }
}

void Canvas::drawSubpixelMask(int x, int y, int width, int height, const std::uint8_t* coverage,
                              int stride, Color color, const CoverageBlend& blend) {
  MaskArea area{};
  if (coverage == nullptr || width <= 0 || height <= 0 || color.a == 0 ||
      !maskArea(x, y, width, height, area)) {
    return;
  }
  const CoverageBlend::Boost boost = blend.boostFor(color);
  const std::uint32_t solid = color.packed() | 0xFF000000u;
  for (long long py = area.y0; py < area.y1; ++py) {
    const std::uint8_t* m = coverage + (py - area.oy) * stride + (area.x0 - area.ox) * 3;
    std::uint32_t* row = target_.data() + py * target_.width();
    for (long long px = area.x0; px < area.x1; ++px, m += 3) {
      if ((m[0] | m[1] | m[2]) == 0) {
        continue;
      }
      const auto cr = static_cast<std::uint8_t>(mul255(boost[m[0]], color.a));
      const auto cg = static_cast<std::uint8_t>(mul255(boost[m[1]], color.a));
      const auto cb = static_cast<std::uint8_t>(mul255(boost[m[2]], color.a));
      if ((cr & cg & cb) == 255) {
        row[px] = solid;  // the inside of a stroke
        continue;
      }
      const std::uint32_t d = row[px];
      row[px] = 0xFF000000u | (std::uint32_t{blend.mix(d >> 16, color.r, cr)} << 16) |
                (std::uint32_t{blend.mix(d >> 8, color.g, cg)} << 8) | blend.mix(d, color.b, cb);
    }
  }
}

}  // namespace tallowin::ui
