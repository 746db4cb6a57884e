/*
 * Paints icons in dark ink on a white pixmap and checks where the ink lands. The first test scales
 * points of a 24-unit design grid to three icon sizes and compares the pixel there with an
 * expected ink flag. The second paints the four icons at four scales onto one sheet and checks
 * only that the PNG is written.
 */
#include "ui/icons.h"

#include <gtest/gtest.h>

#include <string>

#include "test_output.h"

using namespace tallowin::ui;

namespace {

constexpr Color kWhite = Color::rgb(0xffffff);
constexpr Color kInk = Color::rgb(0x1a1b21);

// Whether the pixel at the design-grid point (x, y) of an icon drawn at `size` pixels is ink.
bool inkAt(const Pixmap& pixmap, float size, float x, float y) {
  // The cast drops the fraction: x = 7.3 at 36 px gives 10.95 and reads pixel column 10.
  const Color c = pixmap.colorAt(static_cast<int>(x * size / 24), static_cast<int>(y * size / 24));
  // Red alone separates the two colours, 0x1a for ink and 0xff for white; a blended edge pixel
  // counts as ink below 0x80.
  return c.r < 0x80;
}

}  // namespace

TEST(Icons, ShapesLandWhereTheyAreDrawnAtEverySize) {
  struct Probe {
    Icon icon;
    float x, y;
    bool ink;
  };
  const Probe probes[] = {
      {Icon::Plus, 12, 12, true},
      {Icon::Plus, 6, 6, false},
      {Icon::Plus, 12, 6, true},
      {Icon::Gear, 12, 12, false},  // the hole
      {Icon::Gear, 12, 3, true},
      {Icon::Gear, 21.5f, 12, true},  // a tooth
      {Icon::Gear, 12 + 5.5f, 12, true},
      {Icon::ArrowDropDown, 12, 11.5f, true},
      {Icon::ArrowDropDown, 12, 17, false},
      {Icon::DeleteOutline, 12, 5.5f, true},  // lid
      {Icon::DeleteOutline, 7.3f, 14, true},
      {Icon::DeleteOutline, 12, 14, false},
  };
  for (float size : {24.0f, 36.0f, 48.0f}) {
    for (const Probe& probe : probes) {
      SCOPED_TRACE(std::to_string(static_cast<int>(probe.icon)) + " at " + std::to_string(size) +
                   " px, (" + std::to_string(probe.x) + ", " + std::to_string(probe.y) + ")");
      Pixmap pixmap(static_cast<int>(size), static_cast<int>(size));
      pixmap.clear(kWhite);
      Canvas canvas(pixmap);
      paintIcon(canvas, probe.icon, {0, 0, size, size}, kInk);
      EXPECT_EQ(inkAt(pixmap, size, probe.x, probe.y), probe.ink);
    }
  }
}

TEST(Icons, SampleSheet) {
  // Every icon at 1x, 1.25x, 1.5x and 2x of 24 px, for looking at.
  const Icon icons[] = {Icon::Gear, Icon::Plus, Icon::DeleteOutline, Icon::ArrowDropDown};
  // Each cell is 56 pixels square: the largest icon, 24 * 2 = 48, starts 4 in and ends at 52,
  // clear of its neighbour.
  Pixmap sheet(4 * 56, 4 * 56);
  sheet.clear(kWhite);
  Canvas canvas(sheet);
  int row = 0;
  for (float scale : {1.0f, 1.25f, 1.5f, 2.0f}) {
    for (int column = 0; column < 4; ++column) {
      paintIcon(canvas, icons[column],
                {column * 56.0f + 4, row * 56.0f + 4, 24 * scale, 24 * scale}, kInk);
    }
    ++row;
  }
  EXPECT_TRUE(sheet.writePng(picturePath("icons_sample.png")));
}
