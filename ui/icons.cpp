/*
 * Draws each icon from filled or stroked paths whose coordinates are given on a design grid.
 * paintIcon wraps the target box in a Grid and picks the painter for the icon; the painters pass
 * positions, radii and stroke widths through that Grid, so everything scales together.
 */
#include "ui/icons.h"

#include <cmath>

namespace tallowin::ui {
namespace {

constexpr float kPi = 3.14159265358979f;

// Maps the 24-unit design grid onto the icon's box.
struct Grid {
  Rect box;
  // The scale comes from the width alone, also for vertical distances, so the box must be square:
  // a box 48 wide makes one unit 2.
  float unit() const { return box.width / 24; }
  Point at(float x, float y) const { return {box.x + x * unit(), box.y + y * unit()}; }
  Rect rect(float x, float y, float w, float h) const {
    return {box.x + x * unit(), box.y + y * unit(), w * unit(), h * unit()};
  }
};

void paintGear(Canvas& canvas, const Grid& g, Color color) {
  // Eight teeth around a ring, with a round hole: the hole runs the other way round, so the
  // non-zero rule leaves it empty.
  constexpr int kTeeth = 8;
  constexpr float kOuter = 10.0f, kInner = 7.6f, kHole = 3.3f;
  constexpr float kToothHalf = 0.21f;  // half the angle of a tooth's tip, radians
  constexpr float kBaseHalf = 0.30f;   // half the angle of a tooth's base
  Path path;
  for (int i = 0; i < kTeeth; ++i) {
    // Teeth are spaced evenly by angle, one every 2 * pi / 8, or about 0.785 radians.
    const float center = 2 * kPi * static_cast<float>(i) / kTeeth;
    auto polar = [&](float radius, float angle) {
      return g.at(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
    };
    const Point baseStart = polar(kInner, center - kBaseHalf);
    if (i == 0) {
      path.moveTo(baseStart);
    } else {
      path.lineTo(baseStart);
    }
    path.lineTo(polar(kOuter, center - kToothHalf));
    path.lineTo(polar(kOuter, center + kToothHalf));
    path.lineTo(polar(kInner, center + kBaseHalf));
    // The arc fills the valley up to the next tooth's base, sweeping about 0.785 - 2 * 0.30 =
    // 0.185 radians. The last one ends where the outline began.
    const float nextBase = 2 * kPi * static_cast<float>(i + 1) / kTeeth - kBaseHalf;
    path.arcTo({g.at(12, 12)}, kInner * g.unit(), center + kBaseHalf,
               nextBase - (center + kBaseHalf));
  }
  path.close();
  // Starts at angle 0 on the hole's circle, where the arc begins, so no stray line joins the two
  // outlines.
  path.moveTo(g.at(12 + kHole, 12));
  path.arcTo(g.at(12, 12), kHole * g.unit(), 0, -2 * kPi);
  path.close();
  canvas.fillPath(path, color);
}

void paintPlus(Canvas& canvas, const Grid& g, Color color) {
  canvas.fillRoundedRect(g.rect(5, 11, 14, 2), 0.5f * g.unit(), color);
  canvas.fillRoundedRect(g.rect(11, 5, 2, 14), 0.5f * g.unit(), color);
}

// The body is an outline left open at the top under the filled lid.
void paintDeleteOutline(Canvas& canvas, const Grid& g, Color color) {
  canvas.fillRoundedRect(g.rect(9, 3, 6, 2), 0.5f * g.unit(), color);      // handle
  canvas.fillRoundedRect(g.rect(5, 4.5f, 14, 2), 0.5f * g.unit(), color);  // lid
  Path body;
  body.moveTo(g.at(7, 8));
  body.lineTo(g.at(7.6f, 19));
  // With y growing downward, the angle pi is the left point (7.6, 19) and pi / 2 the bottom point
  // (8.6, 20), so the negative sweep rounds the lower left corner.
  body.arcTo(g.at(8.6f, 19), g.unit(), kPi, -kPi / 2);
  body.lineTo(g.at(15.4f, 20));
  body.arcTo(g.at(15.4f, 19), g.unit(), kPi / 2, -kPi / 2);
  body.lineTo(g.at(17, 8));
  canvas.strokePath(body, 1.8f * g.unit(), color);
  Path ribs;
  ribs.moveTo(g.at(10.5f, 10.5f));
  ribs.lineTo(g.at(10.5f, 17));
  ribs.moveTo(g.at(13.5f, 10.5f));
  ribs.lineTo(g.at(13.5f, 17));
  canvas.strokePath(ribs, 1.5f * g.unit(), color);
}

void paintArrowDropDown(Canvas& canvas, const Grid& g, Color color) {
  Path arrow;
  // The triangle is 10 units wide and 5 deep, with its tip centred at x = 12.
  arrow.moveTo(g.at(7, 10));
  arrow.lineTo(g.at(17, 10));
  arrow.lineTo(g.at(12, 15));
  arrow.close();
  canvas.fillPath(arrow, color);
}

}  // namespace

void paintIcon(Canvas& canvas, Icon icon, const Rect& box, Color color) {
  const Grid grid{box};
  switch (icon) {
    case Icon::Gear:
      paintGear(canvas, grid, color);
      break;
    case Icon::Plus:
      paintPlus(canvas, grid, color);
      break;
    case Icon::DeleteOutline:
      paintDeleteOutline(canvas, grid, color);
      break;
    case Icon::ArrowDropDown:
      paintArrowDropDown(canvas, grid, color);
      break;
  }
}

}  // namespace tallowin::ui
