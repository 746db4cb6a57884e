/*
 * Checks the drawing canvas, its frame and the path flattener against pixel values and points
 * worked out by hand. Much of it draws white on a black 64x64 frame, so a pixel's level reads
 * directly as its coverage. Tables of cases run in a loop over one shared frame, which is cleared
 * before each case. The analytic shapes are also compared with the path rasterizer drawing the
 * same outline, and PNG output is read back through stb_image. The last test leaves a picture to
 * look at and checks only that it was written.
 */
#include "ui/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "test_output.h"

namespace tallowin::ui {
namespace {

constexpr Color kBackground = Color::rgb(0x000000);
constexpr Color kInk = Color::rgb(0xFFFFFF);
constexpr float kPi = std::numbers::pi_v<float>;

// A 64x64 black frame and a canvas on it.
class CanvasTest : public ::testing::Test {
 protected:
  CanvasTest() : pixmap_(64, 64), canvas_(pixmap_) { pixmap_.clear(kBackground); }

  // Grey level of a pixel drawn white on black: its coverage times 255.
  int level(int x, int y) const { return pixmap_.colorAt(x, y).g; }
  // Counts the pixels that differ from the background at all, so a faint antialiased edge pixel
  // counts as much as a full one. Exact counts therefore suit shapes or clips whose edges lie on
  // whole pixels.
  int inked() const {
    int count = 0;
    for (int y = 0; y < pixmap_.height(); ++y) {
      for (int x = 0; x < pixmap_.width(); ++x) {
        count += pixmap_.pixel(x, y) != kBackground.packed();
      }
    }
    return count;
  }

  // The canvas draws into this pixmap and is constructed from it. Members are initialized in the
  // order they are declared, so the pixmap has to stay first.
  Pixmap pixmap_;
  Canvas canvas_;
};

struct Pixel {
  int x;
  int y;
};

// Builds one closed subpath. The list must not be empty, because the first point is read without a
// check. The order of the points sets the winding direction, which matters once several outlines
// share a path.
Path polygon(const std::vector<Point>& points) {
  Path path;
  path.moveTo(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) {
    path.lineTo(points[i]);
  }
  path.close();
  return path;
}

// Each shape fills its inside with exactly the ink and leaves the outside alone.
TEST_F(CanvasTest, ShapesWriteExactColourInsideAndNothingOutside) {
  const Color ink = Color::rgb(0x3A7BD5);
  struct Case {
    const char* name;
    std::function<void(Canvas&)> draw;
    std::vector<Pixel> inside;
    std::vector<Pixel> outside;
  };
  // Rectangles are x, y, width, height and cover half-open ranges: {10, 10, 20, 8} fills columns
  // 10 to 29 and rows 10 to 17, so (29, 17) is ink and (30, 10) is not. For the rounded one, the
  // top left arc has its centre at (16, 16): the nearest corner of pixel (10, 10) is 7.07 away,
  // beyond the radius of 6, while the farthest corner of (13, 13) is only 4.24 away.
  const std::vector<Case> cases = {
      {"rect",
       [&](Canvas& c) {
         c.fillRect({10, 10, 20, 8}, ink);
       },
       {{10, 10}, {29, 17}, {20, 14}},
       {{9, 10}, {30, 10}, {10, 9}, {10, 18}}},
      {"rounded rect",
       [&](Canvas& c) {
         c.fillRoundedRect({10, 10, 30, 20}, 6, ink);
       },
       {{10, 20}, {39, 20}, {25, 10}, {25, 29}, {13, 13}},
       {{10, 10}, {39, 29}, {9, 20}, {40, 20}, {25, 30}}},
      {"circle",
       [&](Canvas& c) {
         c.fillCircle({32, 32}, 10, ink);
       },
       {{32, 32}, {23, 32}, {32, 23}, {40, 32}, {26, 26}},
       {{21, 32}, {32, 21}, {42, 32}, {24, 24}}},
      {"path",
       [&](Canvas& c) {
         c.fillPath(polygon({{10, 10}, {50, 10}, {50, 40}, {10, 40}}), ink);
       },
       {{10, 10}, {49, 39}, {30, 25}},
       {{9, 10}, {50, 10}, {10, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows of the table draw on the same frame, so the previous shape has to go before an
    // untouched pixel can prove anything.
    pixmap_.clear(kBackground);
    c.draw(canvas_);
    for (const Pixel& p : c.inside) {
      EXPECT_EQ(pixmap_.colorAt(p.x, p.y), ink) << p.x << "," << p.y;
    }
    for (const Pixel& p : c.outside) {
      EXPECT_EQ(pixmap_.colorAt(p.x, p.y), kBackground) << p.x << "," << p.y;
    }
  }
}

// An edge through the middle of a pixel covers half of it, whichever way it is drawn.
TEST_F(CanvasTest, HalfPixelEdgeBlendsHalfway) {
  struct Case {
    const char* name;
    std::function<void(Canvas&)> draw;
    Pixel half;
  };
  // Each row puts an edge through the middle of its chosen pixel. The circle's top is at 32.5 - 20
  // = 12.5, halfway down row 12, and the slanted side of the triangle cuts pixel (20, 20) from
  // corner to corner. The last row covers its pixel fully but with half the alpha, which must come
  // to the same grey.
  const std::vector<Case> cases = {
      {"rect left",
       [](Canvas& c) {
         c.fillRect({10.5f, 10, 20, 20}, kInk);
       },
       {10, 20}},
      {"rect bottom",
       [](Canvas& c) {
         c.fillRect({10, 10, 20, 20.5f}, kInk);
       },
       {20, 30}},
      {"rounded rect side",
       [](Canvas& c) {
         c.fillRoundedRect({10.5f, 10, 20, 20}, 4, kInk);
       },
       {10, 20}},
      {"circle top",
       [](Canvas& c) {
         c.fillCircle({32, 32.5f}, 20, kInk);
       },
       {32, 12}},
      {"path slanted",
       [](Canvas& c) {
         c.fillPath(polygon({{10, 10}, {40, 40}, {10, 40}}), kInk);
       },
       {20, 20}},
      {"half-alpha colour",
       [](Canvas& c) {
         c.fillRect({10, 10, 20, 20}, kInk.withOpacity(0.5f));
       },
       {20, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pixmap_.clear(kBackground);
    c.draw(canvas_);
    EXPECT_NEAR(level(c.half.x, c.half.y), 128, 2);
  }
}

// The red channel shows the rounding: 32 + 223 * 64 / 255 is 87.97, which has to become 88 (0x58),
// where truncating would give 87. Blue does the same going down, from 96 to 71.9 and so 72.
TEST_F(CanvasTest, BlendRoundsToNearest) {
  pixmap_.clear(Color::rgb(0x204060));
  canvas_.fillRect({0, 0, 1, 1}, Color{0xFF, 0x80, 0x00, 0x40});
  // dst + (src - dst) * 64 / 255 per channel.
  EXPECT_EQ(pixmap_.colorAt(0, 0), (Color{0x58, 0x50, 0x48, 0xFF}));
}

// The centre of pixel (12, 12) is 7.78 from the arc's centre, just within the radius of 8, so it
// is partly covered; the wide limits leave room for different coverage formulas. Pixel (10, 10)
// lies wholly beyond the arc and (14, 14) wholly within it.
TEST_F(CanvasTest, RoundedCornerIsAntialiased) {
  canvas_.fillRoundedRect({10, 10, 20, 20}, 8, kInk);
  // The arc around (18, 18) passes through pixel (12, 12) at 45 degrees.
  EXPECT_GT(level(12, 12), 60);
  EXPECT_LT(level(12, 12), 240);
  EXPECT_EQ(level(10, 10), 0);
  EXPECT_EQ(level(14, 14), 255);
}

// Strokes draw their band and leave the inside untouched.
TEST_F(CanvasTest, StrokeLeavesInteriorUntouched) {
  struct Case {
    const char* name;
    std::function<void(Canvas&)> draw;
    Pixel onStroke;
    int inside0, inside1;  // a square well inside the outline
  };
  // For the rectangle and the circle the band lies inside the outline: 10 to 12 on the rectangle's
  // left side, radius 18 to 20 on the circle. A path's stroke is centred on the line instead, 9 to
  // 11 here. The inner squares keep clear of both kinds of band.
  const std::vector<Case> cases = {
      {"rounded rect",
       [](Canvas& c) {
         c.strokeRoundedRect({10, 10, 40, 40}, 8, 2, kInk);
       },
       {10, 30},
       14,
       46},
      {"circle",
       [](Canvas& c) {
         c.strokeCircle({30, 30}, 20, 2, kInk);
       },
       {11, 30},
       19,
       41},
      {"path",
       [](Canvas& c) {
         c.strokePath(polygon({{10, 10}, {50, 10}, {50, 50}, {10, 50}}), 2, kInk);
       },
       {10, 30},
       14,
       46},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pixmap_.clear(kBackground);
    c.draw(canvas_);
    EXPECT_EQ(level(c.onStroke.x, c.onStroke.y), 255);
    for (int y = c.inside0; y < c.inside1; ++y) {
      for (int x = c.inside0; x < c.inside1; ++x) {
        // An assertion ends the test at the first stray pixel; with an expectation, a filled
        // interior of 32 by 32 would report 1024 failures.
        ASSERT_EQ(level(x, y), 0) << x << "," << y;
      }
    }
  }
}

TEST_F(CanvasTest, StrokePathJoinsWithoutSeamsOrGaps) {
  // A right-angle polyline 4 px wide: the corner is rounded outside and solid inside.
  Path path;
  path.moveTo({10, 10});
  path.lineTo({40, 10});
  path.lineTo({40, 40});
  canvas_.strokePath(path, 4, kInk);
  // The bands cover rows 8 to 11 and columns 38 to 41. These pixels lie along their borders,
  // around the join and, for (9, 10), within the round cap at the start. A seam between the pieces
  // would show as a level below 255.
  for (const Pixel p : {Pixel{25, 8}, Pixel{25, 11}, Pixel{41, 25}, Pixel{39, 9}, Pixel{41, 10},
                        Pixel{40, 11}, Pixel{9, 10}}) {
    EXPECT_EQ(level(p.x, p.y), 255) << p.x << "," << p.y;
  }
  EXPECT_EQ(level(25, 11), 255);
  EXPECT_EQ(level(25, 12), 0);
  EXPECT_EQ(level(43, 7), 0);  // the rounded outer corner
  EXPECT_GT(level(41, 8), 0);  // arc pixel
  EXPECT_EQ(level(5, 10), 0);  // beyond the round cap
}

TEST_F(CanvasTest, ClipLimitsDrawingUntilRestore) {
  canvas_.save();
  canvas_.clipRect({10, 10, 20, 20});
  canvas_.save();
  canvas_.clipRect({20, 0, 40, 64});  // narrows to x 20..30
  EXPECT_EQ(canvas_.clipBounds(), (Rect{20, 10, 10, 20}));
  // The circle reaches well past the clip on all sides: the clip's farthest corner, (20, 10), is
  // about 25 from the centre against a radius of 40. What gets inked is thus exactly the clip, 10
  // by 20 pixels.
  canvas_.fillCircle({32, 32}, 40, kInk);
  canvas_.restore();
  EXPECT_EQ(canvas_.clipBounds(), (Rect{10, 10, 20, 20}));
  EXPECT_EQ(inked(), 10 * 20);
  EXPECT_EQ(level(20, 10), 255);
  EXPECT_EQ(level(29, 29), 255);
  EXPECT_EQ(level(19, 10), 0);
  EXPECT_EQ(level(30, 29), 0);
  canvas_.restore();
  canvas_.restore();  // one too many does nothing
  canvas_.fillRect({0, 0, 64, 64}, kInk);
  EXPECT_EQ(inked(), 64 * 64);
}

TEST_F(CanvasTest, TranslateMovesShapesClipAndMasks) {
  canvas_.save();
  canvas_.translate(20, 10);
  canvas_.translate(-5, 0);
  canvas_.clipRect({0, 0, 10, 10});  // device 15..25, 10..20
  // Bounds are reported in the translated coordinates, so they equal the rectangle just passed in,
  // although it lies at (15, 10) on the frame.
  EXPECT_EQ(canvas_.clipBounds(), (Rect{0, 0, 10, 10}));
  canvas_.fillRect({-5, -5, 100, 100}, kInk);
  EXPECT_EQ(inked(), 100);
  EXPECT_EQ(level(15, 10), 255);
  EXPECT_EQ(level(24, 19), 255);
  canvas_.restore();
  pixmap_.clear(kBackground);
  canvas_.fillRect({0, 0, 2, 2}, kInk);
  EXPECT_EQ(inked(), 4);

  pixmap_.clear(kBackground);
  canvas_.translate(30, 40);
  const std::uint8_t mask[] = {255};
  canvas_.drawMask(1, 2, 1, 1, mask, 1, kInk);
  // Pixel (31, 42) lies partly outside this circle, so its full level depends on the mask drawn
  // before. Pixel (30, 31) is above the circle, which starts at row 37, and gets its ink from the
  // path's top edge, a band over rows 31 and 32.
  canvas_.fillCircle({0, 0}, 3, kInk);
  canvas_.strokePath(polygon({{-8, -8}, {8, -8}, {8, 8}}), 2, kInk);
  EXPECT_EQ(level(31, 42), 255);
  EXPECT_EQ(level(30, 40), 255);
  EXPECT_EQ(level(30, 31), 255);
}

// Shapes reaching past the frame (negative coordinates, past the far edges, absurdly far) draw
// their visible part; under the address sanitizer any stray write fails the run.
TEST_F(CanvasTest, ShapesOutsideTheFrameDrawOnlyTheVisiblePart) {
  // A ten-point star centred on the frame's top left corner, so three quarters of the plane around
  // it is out of view. Its side from about (15.5, 47.6) to (-6.2, 19.0) crosses x = 0 near y =
  // 27.2, which is why the stroke is looked for at (0, 27).
  Path star;
  for (int i = 0; i < 10; ++i) {
    const float r = i % 2 ? 20.0f : 50.0f;
    const float a = static_cast<float>(i) * kPi / 5;
    const Point p{r * std::cos(a), r * std::sin(a)};
    i == 0 ? star.moveTo(p) : star.lineTo(p);
  }
  star.close();
  Path curve;
  curve.moveTo({-100, 32});
  curve.cubicTo({0, -100}, {64, 164}, {164, 32});  // through (32, 32)
  struct Case {
    const char* name;
    std::function<void(Canvas&)> draw;
    Pixel visible;
  };
  const std::vector<Case> cases = {
      {"rect",
       [](Canvas& c) {
         c.fillRect({-10.5f, -10.5f, 20, 20}, kInk);
       },
       {0, 0}},
      {"huge rect",
       [](Canvas& c) {
         // Values of this size do not fit an int, and converting them to one is undefined in C++,
         // so coordinates have to be limited to the frame before any such conversion.
         c.fillRect({-1e30f, -1e30f, 2e30f, 2e30f}, kInk);
       },
       {63, 63}},
      {"rounded rect",
       [](Canvas& c) {
         c.fillRoundedRect({50, 50, 30, 30}, 5, kInk);
       },
       {63, 63}},
      {"stroked rounded rect",
       [](Canvas& c) {
         c.strokeRoundedRect({-20, 30, 100, 60}, 10, 3, kInk);
       },
       {30, 31}},
      {"circle",
       [](Canvas& c) {
         c.fillCircle({-5, 70}, 10, kInk);
       },
       {0, 63}},
      {"stroked circle",
       [](Canvas& c) {
         c.strokeCircle({70, -5}, 12, 4, kInk);
       },
       {63, 0}},
      {"star path", [&](Canvas& c) { c.fillPath(star, kInk); }, {5, 0}},
      {"star stroke", [&](Canvas& c) { c.strokePath(star, 3, kInk); }, {0, 27}},
      {"curve stroke", [&](Canvas& c) { c.strokePath(curve, 5, kInk); }, {32, 32}},
      {"far path",
       [](Canvas& c) {
         // This triangle covers the frame above the diagonal y = x, so (63, 1) is deep inside it.
         c.fillPath(polygon({{-1e9f, -1e9f}, {1e9f, -1e9f}, {1e9f, 1e9f}}), kInk);
       },
       {63, 1}},
      {"mask",
       [](Canvas& c) {
         std::vector<std::uint8_t> mask(20 * 20, 255);
         // The first visible mask byte is column 10 of row 0, and the last visible row is 63 - 54
         // = 9, so cutting the left side must also advance the position in the mask.
         c.drawMask(-10, 54, 20, 20, mask.data(), 20, kInk);
       },
       {0, 63}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pixmap_.clear(kBackground);
    c.draw(canvas_);
    EXPECT_GT(inked(), 0);
    if (c.visible.x >= 0) {
      EXPECT_EQ(level(c.visible.x, c.visible.y), 255);
    }
  }
}

TEST_F(CanvasTest, NonZeroRuleFillsByWinding) {
  const std::vector<Point> outer{{10, 10}, {54, 10}, {54, 54}, {10, 54}};
  const std::vector<Point> innerSame{{20, 20}, {44, 20}, {44, 44}, {20, 44}};
  const std::vector<Point> innerOpposite{{20, 20}, {20, 44}, {44, 44}, {44, 20}};
  struct Case {
    const char* name;
    std::vector<Point> inner;
    int centre;
  };
  // The winding number in the middle is 0 when the inner square runs against the outer one and 2
  // when it runs along with it. An even-odd rule would leave a hole in both cases, so the second
  // case is the one that tells the rules apart.
  for (const Case& c : {Case{"opposite winding: hole", innerOpposite, 0},
                        Case{"same winding: filled", innerSame, 255}}) {
    SCOPED_TRACE(c.name);
    pixmap_.clear(kBackground);
    Path path = polygon(outer);
    path.moveTo(c.inner[0]);
    for (std::size_t i = 1; i < c.inner.size(); ++i) {
      path.lineTo(c.inner[i]);
    }
    path.close();
    canvas_.fillPath(path, kInk);
    EXPECT_EQ(level(32, 32), c.centre);
    EXPECT_EQ(level(20, 32), c.centre);
    EXPECT_EQ(level(15, 32), 255);
    EXPECT_EQ(level(19, 32), 255);
    EXPECT_EQ(level(5, 32), 0);
  }
}

TEST_F(CanvasTest, DrawMaskBlendsByCoverageAndIsClipped) {
  // 4x2 mask in a 5-byte stride (the last column is padding and must not show).
  const std::uint8_t mask[] = {0,   64,  128, 255, 99,  //
                               255, 255, 255, 255, 99};
  canvas_.drawMask(10, 10, 4, 2, mask, 5, kInk);
  EXPECT_EQ(level(10, 10), 0);
  EXPECT_EQ(level(11, 10), 64);
  EXPECT_EQ(level(12, 10), 128);
  EXPECT_EQ(level(13, 10), 255);
  EXPECT_EQ(level(14, 10), 0);
  EXPECT_EQ(level(10, 11), 255);

  // Half-transparent colour: coverage times alpha.
  canvas_.drawMask(20, 20, 4, 2, mask, 5, kInk.withOpacity(0.5f));
  // The colour's alpha is about 128, so a mask byte of 128 gives 128 * 128 / 255, or 64, and a
  // byte of 255 gives 128.
  EXPECT_EQ(level(22, 20), 64);
  EXPECT_EQ(level(23, 20), 128);

  // Clipped on the left by the clip and at the bottom by the frame.
  pixmap_.clear(kBackground);
  canvas_.save();
  canvas_.clipRect({12, 0, 64, 64});
  canvas_.drawMask(10, 10, 4, 2, mask, 5, kInk);
  canvas_.drawMask(10, 63, 4, 2, mask, 5, kInk);
  canvas_.restore();
  // The clip leaves mask columns 2 and 3, whose bytes are all non-zero. The first mask shows them
  // in two rows, the second only in row 63, the last of the frame: three rows of two pixels.
  EXPECT_EQ(inked(), 2 + 2 + 2);
  EXPECT_EQ(level(11, 11), 0);
  EXPECT_EQ(level(12, 11), 255);
  EXPECT_EQ(level(12, 63), 128);
}

TEST_F(CanvasTest, WritePngRoundTrips) {
  canvas_.fillRect({0, 0, 32, 64}, Color::rgb(0x102030));
  canvas_.fillRect({32, 0, 1, 1}, Color::rgb(0xFF8001));
  const std::string file = ::testing::TempDir() + "canvas_roundtrip.png";
  ASSERT_TRUE(pixmap_.writePng(file));
  int w = 0, h = 0, channels = 0;
  // Asking for 4 makes stb_image return RGBA bytes whatever the file stores, so the lookup below
  // can step by four. The buffer belongs to the caller until stbi_image_free.
  stbi_uc* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 64);
  auto at = [&](int x, int y) {
    const stbi_uc* p = data + (y * w + x) * 4;
    return Color{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(at(0, 0), Color::rgb(0x102030));
  // The three channels differ, so a swapped channel order would show here.
  EXPECT_EQ(at(32, 0), Color::rgb(0xFF8001));
  EXPECT_EQ(at(63, 63), kBackground);
  stbi_image_free(data);
  std::remove(file.c_str());

  // A folder that does not exist and a default-constructed pixmap must both be reported through
  // the return value.
  EXPECT_FALSE(pixmap_.writePng(::testing::TempDir() + "no-such-folder/x.png"));
  EXPECT_FALSE(Pixmap().writePng(::testing::TempDir() + "empty.png"));
}

// A rounded rectangle as a path of arcs, clockwise or (reversed) anticlockwise.
Path roundedRectPath(const Rect& r, float radius, bool reversed = false) {
  // A larger radius would make neighbouring arcs overlap; limited to half the shorter side, they
  // meet at most in a point.
  radius = std::min({radius, r.width / 2, r.height / 2});
  const Point centres[4] = {{r.right() - radius, r.y + radius},
                            {r.right() - radius, r.bottom() - radius},
                            {r.x + radius, r.bottom() - radius},
                            {r.x + radius, r.y + radius}};
  Path path;
  for (int i = 0; i < 4; ++i) {
    const int k = reversed ? 3 - i : i;
    // With y pointing down, growing angles turn clockwise: corner 0, the top right, sweeps from
    // -90 to 0 degrees. Reversed, the corners are visited from 3 to 0 and each arc runs from its
    // end back to its start. No straight side is added explicitly, so the sides rely on arcTo
    // joining each arc to the previous one.
    const float start = -kPi / 2 + static_cast<float>(k) * kPi / 2;
    if (reversed) {
      path.arcTo(centres[k], radius, start + kPi / 2, -kPi / 2);
    } else {
      path.arcTo(centres[k], radius, start, kPi / 2);
    }
  }
  path.close();
  return path;
}

// The analytic shapes (solid runs between distance-computed edge pixels) agree with the exact-area
// path rasterizer drawing the same outline: a misplaced run or edge would differ by far more.
TEST_F(CanvasTest, AnalyticShapesAgreeWithPathRasterizer) {
  struct Case {
    const char* name;
    Rect rect;
    float radius;
    float stroke;  // 0: filled
  };
  const std::vector<Case> cases = {
      {"rounded rect", {10, 10, 40, 30}, 8, 0},
      {"fractional, small radius", {10.3f, 10.7f, 40.2f, 30.5f}, 2, 0},
      {"circle", {5.5f, 5.25f, 20, 20}, 10, 0},
      {"flat", {10, 10, 30, 3}, 1, 0},
      {"past the top left", {-5.5f, -3.2f, 30, 30}, 6, 0},
      {"thinner than a pixel", {10.25f, 10.5f, 0.6f, 20}, 0.3f, 0},
      {"stroke", {8.5f, 8, 44, 36}, 10, 2},
      {"thin stroke", {8.25f, 8.75f, 40, 30}, 6, 0.75f},
      {"stroke, radius below width", {8, 8, 40, 30}, 2, 4},
      {"ring", {12.4f, 12.1f, 36, 36}, 18, 3},
  };
  Pixmap expected(64, 64);
  Canvas reference(expected);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pixmap_.clear(kBackground);
    expected.clear(kBackground);
    Path path = roundedRectPath(c.rect, c.radius);
    // Selects the circle calls for a square box whose radius is exactly half its side, such as the
    // ring with 36 and 18. The exact comparison works because these sizes have no rounding error
    // as floats.
    const bool circle = c.rect.width == c.rect.height && c.radius * 2 == c.rect.width;
    const Point centre{c.rect.x + c.rect.width / 2, c.rect.y + c.rect.height / 2};
    if (c.stroke > 0) {
      // The reference for a stroke is the outer outline plus an inner one wound the other way,
      // which the non-zero rule turns into a hole. When the stroke is wider than the radius, as
      // with 2 and 4, the hole has square corners.
      const Rect inner = c.rect.inflated(-c.stroke);
      const Path hole = roundedRectPath(inner, std::max(0.0f, c.radius - c.stroke), true);
      for (const auto& line : hole.flatten(0.01f)) {
        path.moveTo(line.points[0]);
        for (const Point& p : line.points) {
          path.lineTo(p);
        }
        path.close();
      }
      circle ? canvas_.strokeCircle(centre, c.radius, c.stroke, kInk)
             : canvas_.strokeRoundedRect(c.rect, c.radius, c.stroke, kInk);
    } else {
      circle ? canvas_.fillCircle(centre, c.radius, kInk)
             : canvas_.fillRoundedRect(c.rect, c.radius, kInk);
    }
    reference.fillPath(path, kInk);
    // The sums catch a small bias that the limit per pixel lets through: 5 levels too many on 120
    // edge pixels pass one by one but add up to 600, over the 510 allowed.
    long total = 0;
    long expectedTotal = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const int got = level(x, y);
        const int want = expected.colorAt(x, y).g;
        ASSERT_NEAR(got, want, 24) << x << "," << y;
        total += got;
        expectedTotal += want;
      }
    }
    // Area within a fraction of a pixel per 20 pixels of outline.
    EXPECT_NEAR(total, expectedTotal, 255 * 2);
  }
}

// Flattened curves stay within the tolerance of the true curve.
TEST(PathTest, FlattenStaysWithinTolerance) {
  struct Case {
    const char* name;
    Path path;
    // For the parabola this is the vertical gap, which is never smaller than the true distance, so
    // the check can only be too strict.
    std::function<float(Point)> error;  // distance from the true curve
  };
  Path arc;
  arc.arcTo({50, 50}, 40, 0.3f, 5.5f);
  Path quad;
  quad.moveTo({0, 0});
  quad.quadTo({50, 100}, {100, 0});
  std::vector<Case> cases;
  cases.push_back(
      {"arc", arc, [](Point p) { return std::abs(std::hypot(p.x - 50, p.y - 50) - 40); }});
  // y = 2x(100 - x)/100 is that parabola.
  cases.push_back(
      {"quad", quad, [](Point p) { return std::abs(p.y - 2 * p.x * (100 - p.x) / 100); }});
  for (const float tolerance : {1.0f, 0.2f, 0.05f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(tolerance));
      const auto lines = c.path.flatten(tolerance);
      ASSERT_EQ(lines.size(), 1u);
      const auto& pts = lines[0].points;
      ASSERT_GE(pts.size(), 3u);
      for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        EXPECT_LT(c.error(pts[i]), 0.01f);
        // The chord's midpoint is (about) its farthest point from the curve.
        const Point m{(pts[i].x + pts[i + 1].x) / 2, (pts[i].y + pts[i + 1].y) / 2};
        // The extra 5 percent allows for the midpoint being only about the farthest point.
        EXPECT_LT(c.error(m), tolerance * 1.05f);
      }
    }
  }
}

TEST(PathTest, SubpathsAndClosing) {
  Path path;
  path.moveTo({0, 0});
  path.moveTo({1, 1});  // replaces the lone move
  path.lineTo({5, 1});
  path.lineTo({5, 5});
  path.close();
  path.lineTo({9, 9});  // continues from the closed subpath's start
  path.moveTo({7, 7});  // trailing lone move: nothing
  const auto lines = path.flatten();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].closed);
  // The starting point is not repeated at the end of a closed line; the flag alone says that the
  // last point joins the first.
  EXPECT_EQ(lines[0].points, (std::vector<Point>{{1, 1}, {5, 1}, {5, 5}}));
  EXPECT_FALSE(lines[1].closed);
  EXPECT_EQ(lines[1].points, (std::vector<Point>{{1, 1}, {9, 9}}));
}

// Not a check: a sample drawing to look at, written beside the test program.
TEST(CanvasSample, WritesSampleDrawing) {
  Pixmap pixmap(480, 240);
  pixmap.clear(Color::rgb(0xF3F3F3));
  Canvas c(pixmap);
  c.fillRoundedRect({20, 20, 140, 40}, 8, Color::rgb(0x0067C0));
  c.strokeRoundedRect({20, 70, 140, 40}, 8, 1.5f, Color::rgb(0x8A8A8A));
  c.fillRoundedRect({20, 120, 44, 22}, 11, Color::rgb(0x0067C0));
  c.fillCircle({53.3f, 131}, 7, Color::rgb(0xFFFFFF));
  c.strokeCircle({100, 131}, 10, 1.5f, Color::rgb(0x444444));
  c.fillCircle({100, 131}, 5, Color::rgb(0x0067C0));
  c.fillCircle({140.5f, 131.5f}, 0.8f, Color::rgb(0));
  Path star;
  for (int i = 0; i < 10; ++i) {
    const float r = i % 2 ? 30.0f : 70.0f;
    // The quarter turn back puts the first tip straight up, at (260, 30).
    const float a = static_cast<float>(i) * kPi / 5 - kPi / 2;
    const Point p{260 + r * std::cos(a), 100 + r * std::sin(a)};
    i == 0 ? star.moveTo(p) : star.lineTo(p);
  }
  star.close();
  c.fillPath(star, Color::rgb(0xE8A200));
  // The stroke is centred on the outline and partly transparent, so the star's fill shows through
  // its inner half.
  c.strokePath(star, 2, Color::argb(0xC0202020));
  Path wave;
  wave.moveTo({340, 40});
  wave.cubicTo({380, -20}, {400, 120}, {460, 40});
  wave.quadTo({420, 200}, {350, 200});
  c.strokePath(wave, 6, Color::rgb(0xC42B1C).withOpacity(0.7f));
  // Twelve thin lines fan out upwards in steps of 15 degrees, showing antialiasing at many slopes.
  for (int i = 0; i < 12; ++i) {
    Path line;
    const float a = static_cast<float>(i) * kPi / 12;
    line.moveTo({400, 150});
    line.lineTo({400 + 60 * std::cos(a), 150 - 60 * std::sin(a)});
    c.strokePath(line, 1, Color::rgb(0x202020));
  }
  for (int i = 0; i < 8; ++i) {
    // Each square sits a further eighth of a pixel right and a quarter down, so the row shows
    // edges at different fractions of a pixel; the last starts at (132.875, 201.75).
    c.fillRect({20.0f + i * 16 + i * 0.125f, 200.0f + i * 0.25f, 10, 10}, Color::rgb(0x107C10));
  }
  EXPECT_TRUE(pixmap.writePng(picturePath("canvas_sample.png")));
}

}  // namespace
}  // namespace tallowin::ui
