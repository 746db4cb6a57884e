// High contrast: the toolkit draws with nothing but the system's colours, and follows a switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "test_output.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/scaffold.h"
#include "ui/tests/test_font.h"
#include "ui/ui.h"

using namespace tallowin::ui;

namespace {

struct Scheme {
  // Also becomes part of the test's name and of the picture's file name, so it must be unique and
  // made of letters, digits or underscores.
  const char* name;
  SystemColors colors;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter,
// which it would otherwise show as raw bytes.
void PrintTo(const Scheme& scheme, std::ostream* out) {
  *out << scheme.name;
}

// Windows' own contrast themes (their colours as Windows 10 gives them).
const Scheme kSchemes[] = {
    {"black",
     {Color::rgb(0x000000), Color::rgb(0xffffff), Color::rgb(0x1aebff), Color::rgb(0x000000),
      Color::rgb(0x3ff23f), Color::rgb(0x000000), Color::rgb(0xffffff)}},
    {"white",
     {Color::rgb(0xffffff), Color::rgb(0x000000), Color::rgb(0x37006e), Color::rgb(0xffffff),
      Color::rgb(0x600000), Color::rgb(0xffffff), Color::rgb(0x000000)}},
};

// Whether `c` lies between `a` and `b`, as the anti-aliased edge between two colours does when
// blended channel by channel as stored.
bool betweenStored(Color c, Color a, Color b) {
  const int da[] = {b.r - a.r, b.g - a.g, b.b - a.b};
  const int ca[] = {c.r - a.r, c.g - a.g, c.b - a.b};
  // The channel in which a and b differ most gives the position along the edge with the least
  // rounding error.
  const int widest = static_cast<int>(
      std::max_element(da, da + 3, [](int x, int y) { return std::abs(x) < std::abs(y); }) - da);
  // When a and b are equal there is nothing to divide by; t = 0 then asks c to match a.
  const float t = da[widest] == 0 ? 0 : static_cast<float>(ca[widest]) / da[widest];
  if (t < -0.01f || t > 1.01f) {
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    // The other channels must sit at the same position, give or take 2.5 levels for rounding.
    // Between black and white, (128, 128, 128) passes, while (128, 128, 120) is 8 off in blue and
    // fails.
    if (std::abs(ca[i] - t * da[i]) > 2.5f) {
      return false;
    }
  }
  return true;
}

// Decodes an sRGB channel from 0..255 to linear light in 0..1; 128 comes out at about 0.22.
double linear(int channel) {
  const double v = channel / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The same for an edge blended in linear light, as Windows blends text.
bool betweenInLinearLight(Color c, Color a, Color b) {
  // Decoding comes before the differences are taken, because the two kinds of blending give
  // different mixes: half the light of white is stored as about 188, not 128.
  const double la[] = {linear(a.r), linear(a.g), linear(a.b)};
  const double da[] = {linear(b.r) - la[0], linear(b.g) - la[1], linear(b.b) - la[2]};
  const double ca[] = {linear(c.r) - la[0], linear(c.g) - la[1], linear(c.b) - la[2]};
  const int widest = static_cast<int>(
      std::max_element(da, da + 3, [](double x, double y) { return std::abs(x) < std::abs(y); }) -
      da);
  const double t = da[widest] == 0 ? 0 : ca[widest] / da[widest];
  if (t < -0.01 || t > 1.01) {
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    if (std::abs(ca[i] - t * da[i]) > 0.02) {
      return false;
    }
  }
  return true;
}

// A pixel does not tell which kind of blending made it, so either one is accepted.
bool between(Color c, Color a, Color b) {
  return betweenStored(c, a, b) || betweenInLinearLight(c, a, b);
}

// Searches breadth first and passes over the first `skip` matches; null when there are too few.
// The result points into `node`, so the caller has to keep that tree alive, as the test does with
// its local copy.
const SemanticNode* findRole(const SemanticNode& node, Role role, int skip = 0) {
  std::vector<const SemanticNode*> pending{&node};
  while (!pending.empty()) {
    const SemanticNode* next = pending.front();
    pending.erase(pending.begin());
    // The role is tested first, so skip counts down on matches alone.
    if (next->semantics.role == role && skip-- == 0) {
      return next;
    }
    for (const SemanticNode& child : next->children) {
      pending.push_back(&child);
    }
  }
  return nullptr;
}

// A screen with a header bar, an enabled and a disabled button and a switch that is on.
class HighContrast : public ::testing::TestWithParam<Scheme> {
 protected:
  HighContrast() : ui(light, testTextEngine(), [this] { return build(); }) {
    ui.resize(420, 200, 1);
    ui.renderFrame();
  }

  WidgetPtr build() {
    FlexOptions row;
    row.mainSize = MainAxisSize::Min;
    row.spacing = 16;
    // The null handler is what disables the second button; the first gets an empty lambda so that
    // it stays enabled.
    return make<Screen>(
        "監視ファイル", std::vector<WidgetPtr>{},
        make<Padding>(
            EdgeInsets::all(16),
            make<Align>(
                Alignment::topLeft(),
                make<Flex>(row,
                           std::vector<WidgetPtr>{
                               make<Button>(ButtonKind::Filled, "追加", std::nullopt, [] {}),
                               make<Button>(ButtonKind::Outlined, "停止", std::nullopt, nullptr),
                               make<Switch>(true, [](bool) {})}))));
  }

  const SystemColors& system() const { return GetParam().colors; }

  // The view starts in this ordinary theme, so the tests cover switching a view that has already
  // been drawn.
  Theme light = Theme::light(Color::rgb(0x1e6fd9));
  Ui ui;
};

}  // namespace

TEST_P(HighContrast, EveryPixelIsASystemColourOrTheEdgeBetweenTwo) {
  ui.setTheme(Theme::fromSystemColors(system()));
  ASSERT_TRUE(ui.frameRequested());
  const Pixmap& frame = ui.renderFrame();
  const SystemColors& s = system();
  // Pairs of colours that may meet on this screen. A solid pixel passes as one end of a pair,
  // while a blend of two colours not paired here, such as highlight and grayText, counts as a
  // stray unless it happens to fit a listed pair.
  const std::pair<Color, Color> edges[] = {{s.window, s.windowText},
                                           {s.window, s.highlight},
                                           {s.highlight, s.highlightText},
                                           {s.window, s.grayText}};
  int strays = 0;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      const Color c = frame.colorAt(x, y);
      // strays++ is reached only for a pixel that fits no pair, so the count covers the whole
      // frame while just the first five are reported one by one.
      if (std::none_of(std::begin(edges), std::end(edges),
                       [&](const auto& e) { return between(c, e.first, e.second); }) &&
          strays++ < 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << c.packed();
      }
    }
  }
  EXPECT_EQ(strays, 0);

  const SemanticNode tree = ui.semantics();
  const SemanticNode* enabled = findRole(tree, Role::Button);
  const SemanticNode* disabled = findRole(tree, Role::Button, 1);
  const SemanticNode* toggle = findRole(tree, Role::Switch);
  // The pointers are dereferenced below, so a missing control has to end the test here.
  ASSERT_TRUE(enabled && disabled && toggle);
  EXPECT_EQ(frame.colorAt(2, 120), s.window);  // the page
  EXPECT_EQ(frame.colorAt(2, 10), s.window);   // the header bar, no tint of its own
  EXPECT_EQ(frame.colorAt(static_cast<int>(enabled->bounds.x) + 8,
                          static_cast<int>(enabled->bounds.y + enabled->bounds.height / 2)),
            s.highlight);
  EXPECT_EQ(frame.colorAt(static_cast<int>(toggle->bounds.x) + 4,
                          static_cast<int>(toggle->bounds.y + toggle->bounds.height / 2)),
            s.highlight);
  // A line under the header bar sets it apart, as its tint does otherwise.
  bool line = false;
  // Looks through ten rows, so the check does not hang on the exact height of the bar.
  for (int y = 60; y < 70; ++y) {
    line = line || frame.colorAt(200, y) == s.windowText;
  }
  EXPECT_TRUE(line);
  // The disabled button: its label and edge in the system's grey text, nothing else but the page.
  int grey = 0, other = 0;
  const Rect b = disabled->bounds;
  for (int y = static_cast<int>(b.y); y < static_cast<int>(b.bottom()); ++y) {
    for (int x = static_cast<int>(b.x); x < static_cast<int>(b.right()); ++x) {
      // A comparison adds 0 or 1. A pure grey pixel also passes between(), as the end of the edge,
      // so it is not counted in `other`.
      grey += frame.colorAt(x, y) == s.grayText;
      other += !between(frame.colorAt(x, y), s.window, s.grayText);
    }
  }
  // Without this a button that drew nothing would pass, since blank page also leaves `other` at 0.
  EXPECT_GT(grey, 20);
  EXPECT_EQ(other, 0);
  EXPECT_TRUE(
      frame.writePng(picturePath(std::string("high_contrast_") + GetParam().name + ".png")));
}

TEST_P(HighContrast, ComingAndGoingRepaintsTheWholeViewAtTheNextFrame) {
  const Color page = light.colors.surface;
  EXPECT_EQ(ui.pixmap().colorAt(2, 120), page);
  ui.setTheme(Theme::fromSystemColors(system()));
  EXPECT_EQ(ui.pixmap().colorAt(2, 120), page);  // nothing changes before the frame
  ui.renderFrame();
  EXPECT_EQ(ui.pixmap().colorAt(2, 120), system().window);
  // The last pixel of the 420 by 200 view, so a repaint limited to the controls would be noticed.
  EXPECT_EQ(ui.pixmap().colorAt(419, 199), system().window);
  EXPECT_EQ(ui.background(), system().window.packed());

  ui.setTheme(light);
  ui.renderFrame();
  EXPECT_EQ(ui.pixmap().colorAt(2, 120), page);
  // The bar must get its tint back, not keep the plain window colour it has under high contrast.
  EXPECT_EQ(ui.pixmap().colorAt(2, 10), light.colors.surfaceContainer);
}

// The lambda replaces the default index in the test names with the scheme's name, so a failure
// reads as black or white.
INSTANTIATE_TEST_SUITE_P(Schemes, HighContrast, ::testing::ValuesIn(kSchemes),
                         [](const auto& info) { return std::string(info.param.name); });
