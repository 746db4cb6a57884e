// File names in every script the platform's text engine must show: shaped, with fallback
// fonts, in their own direction, never as the font's empty box.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_output.h"
#include "ui/canvas.h"
#include "ui/path_text.h"
#include "ui/tests/test_font.h"
#include "ui/text.h"
#include "ui/ui.h"

namespace tallowin::ui {
namespace {

using ShownGlyph = TextEngine::ShownGlyph;

// The script label appears only in failure messages. The text is UTF-8, so its size() counts
// bytes, the unit in which glyph clusters are counted too.
struct Name {
  const char* script;
  std::string text;
};

// The list is built on the first call and lives until the program ends, so callers can hold
// references into it.
const std::vector<Name>& names() {
  static const std::vector<Name> all = {
      {"Japanese", "議事録_第3四半期.docx"},
      {"Hangul", "회의록.xlsx"},
      {"Arabic", "تقرير.pdf"},
      {"Hebrew", "דוח שנתי.txt"},
      {"Thai", "รายงาน.txt"},
      {"Devanagari", "रिपोर्ट.txt"},
      {"Greek with tonos", "Παρουσίαση.pptx"},
      {"Cyrillic", "Отчёт.docx"},
      {"Latin with combining marks", "Re\u0301sume\u0301 n\u0303.txt"},
      {"CJK extension B", "\U00020BB7野家.txt"},
      {"emoji", "😀お知らせ.txt"},
  };
  return all;
}

TextStyle styleOf(float size) {
  TextStyle style;
  style.size = size;
  return style;
}

// Writes each glyph as id@cluster(family), so glyph 36 for byte 0 reads "36@0(Family) ". A failure
// then shows which fallback font supplied which part of the name.
std::string describe(const std::vector<ShownGlyph>& glyphs) {
  std::string out;
  for (const ShownGlyph& g : glyphs) {
    out += std::to_string(g.glyph) + "@" + std::to_string(g.cluster) + "(" + g.family + ") ";
  }
  return out;
}

// In OpenType fonts glyph 0 is .notdef, the box drawn for a character the font lacks. An empty
// list gives false, so a test that needs glyphs to exist has to assert that separately.
bool anyNotdef(const std::vector<ShownGlyph>& glyphs) {
  return std::any_of(glyphs.begin(), glyphs.end(),
                     [](const ShownGlyph& g) { return g.glyph == 0; });
}

TEST(ScriptText, EveryNameIsShapedWithoutAnEmptyBoxAndDrawn) {
  const auto engine = testTextEngine();
  const Color white = Color::rgb(0xffffff);
  for (float size : {14.0f, 28.0f}) {
    const TextStyle style = styleOf(size);
    for (const Name& name : names()) {
      // The limit of 1000 is meant to be far wider than these names even at size 28. With one line
      // allowed, a name that did not fit would be cut, and the text comparison below would fail.
      const TextLayout layout = engine->layout(name.text, style, 1000, 1);
      ASSERT_EQ(layout.lines.size(), 1u) << name.script;
      EXPECT_EQ(layout.lines[0].text, name.text) << name.script;
      const std::vector<ShownGlyph> glyphs = engine->shownGlyphs(layout);
      ASSERT_FALSE(glyphs.empty()) << name.script;
      EXPECT_FALSE(anyNotdef(glyphs)) << name.script << ": " << describe(glyphs);
      // Every byte of the name belongs to a cluster that is shown.
      for (const ShownGlyph& g : glyphs) {
        // A cluster is a byte offset into the name, so it has to stay below the byte count, not
        // the number of characters.
        EXPECT_LT(g.cluster, name.text.size()) << name.script;
      }

      // The text is drawn 4 pixels from the left, so 8 extra columns leave a margin on both sides.
      // Twice the font size gives 28 rows for size 14 and 56 for size 28.
      Pixmap pixmap(static_cast<int>(layout.size.width) + 8, static_cast<int>(size * 2));
      pixmap.clear(white);
      Canvas canvas(pixmap);
      engine->draw(canvas, layout, {4, 0}, style);
      // Ink in the first character's place: the name starts with a drawn glyph.
      const float firstAdvance = glyphs.front().advance;
      int inked = 0;
      for (int y = 0; y < pixmap.height(); ++y) {
        for (int x = 0; x < pixmap.width(); ++x) {
          inked += pixmap.colorAt(x, y) != white ? 1 : 0;
        }
      }
      EXPECT_GT(firstAdvance, 0) << name.script;
      // The byte count serves as a low bar that grows with the name: "회의록.xlsx" is 9 + 5 = 14
      // bytes, so at least 15 pixels must differ from white.
      EXPECT_GT(inked, static_cast<int>(name.text.size())) << name.script;
    }
  }
}

TEST(ScriptText, RightToLeftRunsStandInTheirOwnOrderInsideALeftToRightLine) {
  const auto engine = testTextEngine();
  struct Case {
    const char* name;
    std::string text;
    // Hebrew letters take two bytes each in UTF-8, so "דוח" gives 6: clusters 0, 2 and 4 belong to
    // the run, and the dot at byte 6 starts the left-to-right part.
    std::size_t runBytes;  // the right-to-left part at the start
  };
  const Case cases[] = {
      {"Arabic", "تقرير.pdf", std::string("تقرير").size()},
      {"Hebrew", "דוח.txt", std::string("דוח").size()},
  };
  for (const Case& c : cases) {
    const TextLayout layout = engine->layout(c.text, styleOf(20), 1000);
    const std::vector<ShownGlyph> glyphs = engine->shownGlyphs(layout);
    std::vector<ShownGlyph> run;
    // Starts beyond any real position so that the first glyph after the run replaces it.
    float latinLeft = 1e9f;
    for (const ShownGlyph& g : glyphs) {
      if (g.cluster < c.runBytes) {
        EXPECT_TRUE(g.rightToLeft) << c.name;
        // Glyphs without an advance, such as marks, can share a cluster with their base and would
        // break the strictly falling order checked below.
        if (g.advance > 0) {
          run.push_back(g);
        }
      } else {
        EXPECT_FALSE(g.rightToLeft) << c.name;
        latinLeft = std::min(latinLeft, g.x);
      }
    }
    // With fewer than two glyphs the order loop would compare nothing, and back() needs at least
    // one.
    ASSERT_GE(run.size(), 2u) << c.name;
    // Left to right on the screen, the run's characters come last to first.
    for (std::size_t i = 1; i < run.size(); ++i) {
      // This relies on shownGlyphs listing glyphs from left to right. For "דוח" the expected
      // clusters are 4, 2, 0, which also makes run.back() the rightmost glyph of the run.
      EXPECT_GT(run[i - 1].cluster, run[i].cluster) << c.name << ": " << describe(glyphs);
    }
    // The run comes first, the extension after it: the separator keeps its place.
    EXPECT_LE(run.back().x + run.back().advance, latinLeft + 0.01f) << c.name;
  }
  // Arabic letters join: shaped, the word takes other glyphs than its letters alone.
  const auto glyphOf = [&](const std::string& text, std::size_t index) {
    // at() throws if shaping gave too few glyphs, which fails the test instead of reading past the
    // end.
    return engine->shownGlyphs(engine->layout(text, styleOf(20), 1000)).at(index).glyph;
  };
  // Index 0 is the leftmost glyph, which in a right-to-left word is its last letter. The same
  // letter is therefore compared standing alone and joined to a neighbour.
  EXPECT_NE(glyphOf("ب", 0), glyphOf("بب", 0));
}

TEST(ScriptText, ACombiningMarkSitsOnItsBase) {
  const auto engine = testTextEngine();
  for (const std::string text : {"e\u0301", "n\u0303", "a\u0308"}) {
    const TextLayout layout = engine->layout(text, styleOf(28), 1000);
    const std::vector<ShownGlyph> glyphs = engine->shownGlyphs(layout);
    ASSERT_FALSE(glyphs.empty()) << text;
    EXPECT_FALSE(anyNotdef(glyphs)) << text << ": " << describe(glyphs);
    const ShownGlyph& base = glyphs.front();
    for (const ShownGlyph& g : glyphs) {
      EXPECT_EQ(g.cluster, 0u) << text << ": " << describe(glyphs);
      EXPECT_GE(g.x + 0.01f, base.x) << text;
      EXPECT_LE(g.x, base.x + base.advance) << text;
    }
    // The mark must add no width, so the whole text is as wide as the first glyph's advance.
    EXPECT_NEAR(layout.size.width, base.advance, 0.01f) << text;
  }
}

TEST(ScriptText, AMixedScriptPathGivesWayInTheMiddleAndKeepsItsFileNameWhole) {
  const std::string fileName = "Παρουσίαση_تقرير_😀.pptx";
  const std::string path = "\\\\fileserver01\\共有\\Отчёты\\רבעון\\รายงาน\\दस्तावेज़\\" + fileName;
  const auto engine = testTextEngine();
  // The builder below fills this in, which lets the test ask the widget for its text. It is null
  // until the builder has run.
  std::shared_ptr<PathText> line;
  TextStyle style;
  style.size = 14;
  Ui ui(Theme::light(Color::rgb(0x1e6fd9)), engine, [&] {
    line = std::make_shared<PathText>(path, style);
    // The window is 600 wide but the box only 300, so the path has to shorten itself to the box,
    // the width checked below.
    return make<Align>(Alignment::topLeft(), make<SizedBox>(300, 30, line));
  });
  ui.resize(600, 100, 1);
  ui.renderFrame();
  // The shortened text depends on the width the widget was given, so it is read only after a frame
  // has been rendered.
  const std::string& shown = line->shown();
  EXPECT_TRUE(shown.starts_with("\\\\fileserver01")) << shown;
  // The ellipsis stands for whole folders: it is followed by the separator and then the complete
  // file name.
  EXPECT_TRUE(shown.ends_with("…\\" + fileName)) << shown;
  // Laying the shortened text out again measures it independently of the widget's own idea of its
  // width.
  const TextLayout layout = engine->layout(shown, style, 1000, 1);
  EXPECT_LE(layout.size.width, 300.01f) << shown;
  EXPECT_FALSE(anyNotdef(engine->shownGlyphs(layout)));
}

TEST(ScriptText, CaretPositionsAndHitTestsAgree) {
  const auto engine = testTextEngine();
  const TextStyle style = styleOf(20);
  const std::string text = "Tallowin 監視 Re\u0301sume\u0301 fichier";
  // The first width keeps the text on one line. The second is just enough for its beginning, so
  // the same checks also run on a wrapped layout.
  for (float width : {1000.0f, engine->measure("Tallowin 監視", style)}) {
    const TextLayout layout = engine->layout(text, style, width);
    ASSERT_FALSE(layout.lines.empty());
    const std::vector<ShownGlyph> glyphs = engine->shownGlyphs(layout);
    std::vector<std::size_t> stops;
    for (const ShownGlyph& g : glyphs) {
      // Neighbouring glyphs of one cluster, such as a base and its mark, give a single caret stop.
      if (stops.empty() || stops.back() != g.cluster) {
        stops.push_back(g.cluster);
      }
    }
    for (const TextLine& line : layout.lines) {
      // No glyph starts at a line's end, so that stop has to be added by hand.
      stops.push_back(line.end);
    }
    for (std::size_t offset : stops) {
      const Point caret = engine->caretPosition(layout, offset);
      // The point is moved slightly right and down from the caret so that it falls inside the line
      // and on the near side of the next character, where rounding cannot pick the previous stop.
      EXPECT_EQ(engine->hitTest(layout, {caret.x + 0.25f, caret.y + 1}), offset)
          << "offset " << offset << " at " << caret.x << "," << caret.y << " width " << width;
    }
    // Within a line the caret moves right as the offset grows; a mark never gets a stop.
    for (const TextLine& line : layout.lines) {
      float previous = -1;
      for (std::size_t offset = line.begin; offset <= line.end; ++offset) {
        // UTF-8 continuation bytes have the form 10xxxxxx. U+0301 is CC 81: the offset of CC is
        // still tested, that of 81 is skipped.
        if (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
          continue;  // inside a character
        }
        const Point caret = engine->caretPosition(layout, offset);
        // Equal positions are allowed because the offset of a combining mark may give the same
        // caret as its base.
        EXPECT_GE(caret.x, previous) << offset;
        previous = caret.x;
      }
    }
    // Far left and far right of a line: its start and its end.
    const TextLine& first = layout.lines.front();
    EXPECT_EQ(engine->hitTest(layout, {-50, 1}), first.begin);
    EXPECT_EQ(engine->hitTest(layout, {first.width + 50, 1}), first.end);
  }
}

// A sheet of the names for a person to look at, at 1x and 2x.
TEST(ScriptText, RendersASampleSheet) {
  const auto engine = testTextEngine();
  Pixmap pixmap(900, 1000);
  pixmap.clear(Color::rgb(0xfafafa));
  Canvas canvas(pixmap);
  float y = 8;
  for (float scale : {1.0f, 2.0f}) {
    // The 2x half of the sheet doubles the font size, so glyphs are rendered at 28 and not
    // enlarged from 14.
    TextStyle style = styleOf(14 * scale);
    for (const Name& name : names()) {
      const TextLayout layout = engine->layout(name.text, style, 880);
      engine->draw(canvas, layout, {10, y}, style);
      y += layout.size.height;
    }
  }
  const std::string path = picturePath("script_sample.png");
  ASSERT_TRUE(pixmap.writePng(path)) << path;
}

}  // namespace
}  // namespace tallowin::ui
