#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/color.h"
#include "ui/coverage_blend.h"
#include "ui/geometry.h"

namespace tallowin::ui {

// A frame: 32-bit pixels, 0xAARRGGBB each (bytes B, G, R, A in memory), rows top to bottom with
// no padding, as a Windows 32-bit top-down bitmap wants them. Frames are opaque.
class Pixmap {
 public:
  Pixmap() = default;
  Pixmap(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t* data() { return pixels_.data(); }
  const std::uint32_t* data() const { return pixels_.data(); }
  std::uint32_t pixel(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
  }
  Color colorAt(int x, int y) const { return Color::argb(pixel(x, y)); }

  void resize(int width, int height);
  void clear(Color color);
  // Writes the frame as a PNG file; false when it cannot be written.
  bool writePng(const std::string& path) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// A figure of straight and curved segments in pixel coordinates; curves are flattened when drawn.
class Path {
 public:
  void moveTo(Point p);
  void lineTo(Point p);
  void quadTo(Point control, Point end);
  void cubicTo(Point control1, Point control2, Point end);
  // An arc of the circle around `center`, from `startAngle` sweeping `sweepAngle` (radians,
  // clockwise on screen for positive sweeps); joined to the current point by a line.
  void arcTo(Point center, float radius, float startAngle, float sweepAngle);
  void close();

  // The outline as polygons (closed or open), flattened to within `tolerance` pixels.
  struct Polyline {
    std::vector<Point> points;
    bool closed = false;
  };
  std::vector<Polyline> flatten(float tolerance = 0.2f) const;

  bool empty() const { return commands_.empty(); }

 private:
  enum class Verb { Move, Line, Quad, Cubic, Close };
  struct Command {
    Verb verb;
    Point p[3];
  };
  std::vector<Command> commands_;
};

// Draws anti-aliased shapes into a pixmap, in pixel coordinates (the caller scales logical sizes
// by the display scale). Colours are blended source-over. A rectangular clip and a translation
// are kept on a stack by save() and restore().
class Canvas {
 public:
  explicit Canvas(Pixmap& target);

  Pixmap& target() { return target_; }

  void save();
  void restore();
  // Narrows the clip to `rect` (in current coordinates).
  void clipRect(const Rect& rect);
  void translate(float dx, float dy);
  Rect clipBounds() const;  // in current coordinates

  void fillRect(const Rect& rect, Color color);
  void fillRoundedRect(const Rect& rect, float radius, Color color);
  // An outline of `width` pixels drawn inside `rect`.
  void strokeRoundedRect(const Rect& rect, float radius, float width, Color color);
  void fillCircle(Point center, float radius, Color color);
  // An outline of `width` pixels drawn inside the circle.
  void strokeCircle(Point center, float radius, float width, Color color);
  // Fills with the non-zero winding rule.
  void fillPath(const Path& path, Color color);
  // Strokes every segment with round joins and caps.
  void strokePath(const Path& path, float width, Color color);
  // Blends `color` through an 8-bit coverage mask (glyphs): mask row r, column c lands on pixel
  // (x + c, y + r).
  void drawMask(int x, int y, int width, int height, const std::uint8_t* mask, int stride,
                Color color);
  // The same with the coverage strengthened and mixed in linear light by `blend` (text as the
  // system draws it).
  void drawMask(int x, int y, int width, int height, const std::uint8_t* mask, int stride,
                Color color, const CoverageBlend& blend);
  // ClearType: a coverage for each of a pixel's red, green and blue parts, three bytes a pixel
  // (R, G, B); the pixels must be opaque, as every frame is.
  void drawSubpixelMask(int x, int y, int width, int height, const std::uint8_t* coverage,
                        int stride, Color color, const CoverageBlend& blend);

 private:
  // The device pixels [x0, x1) x [y0, y1) a mask placed at (x, y) covers inside the clip, and
  // the mask's origin in device pixels; false when nothing is covered.
  struct MaskArea {
    long long x0, y0, x1, y1;
    int ox, oy;
  };
  bool maskArea(int x, int y, int width, int height, MaskArea& area) const;

  struct State {
    Rect clip;
    float dx = 0;
    float dy = 0;
  };
  // The clip in device pixels, also limited to the pixmap.
  struct DeviceClip {
    int x0, y0, x1, y1;
  };
  DeviceClip deviceClip() const;

  Pixmap& target_;
  State state_;
  std::vector<State> saved_;
  // Scratch space of the path rasterizer, kept between calls (all zero when idle).
  std::vector<float> accumulation_;
  std::vector<Point> polygon_;
};

}  // namespace tallowin::ui
