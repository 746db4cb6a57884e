/*
 * Tests the text engine through its public interface, in the order text passes through it:
 * measuring, layout into lines, then drawing into a pixmap. Expected widths mostly come from the
 * engine's own measure(), so the cases rest on relations between results and not on pixel numbers
 * for one font. Drawing tests compare whole pictures or gather the inked pixels with inkOf. A
 * layout and its drawing use the same style throughout. Where Wine, DirectWrite and the native
 * engine differ, single cases are skipped or a test ends early.
 */
#include "ui/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_output.h"
#include "ui/canvas.h"
#include "ui/tests/test_font.h"

namespace tallowin::ui {
namespace {

TextStyle styleOf(float size, FontWeight weight = FontWeight::Normal) {
  TextStyle style;
  style.size = size;
  style.weight = weight;
  return style;
}

// The size comparison comes first because the subtraction is unsigned and would wrap around for a
// string shorter than its ending.
bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::string> textsOf(const TextLayout& layout) {
  std::vector<std::string> texts;
  for (const auto& line : layout.lines)
    texts.push_back(line.text);
  return texts;
}

const std::string kEllipsis = "\u2026";

struct Ink {
  // The starting values are an empty box turned inside out, so the first inked pixel sets all four
  // edges. If nothing was drawn, right stays -1, which callers use as the test for no ink.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  int fullCoverage = 0;
};

// Finds the pixels that differ from `background`; each must be a blend of it with `color`.
Ink inkOf(const Pixmap& pixmap, Color background, Color color) {
  Ink ink;
  for (int y = 0; y < pixmap.height(); ++y) {
    for (int x = 0; x < pixmap.width(); ++x) {
      const Color p = pixmap.colorAt(x, y);
      if (p == background)
        continue;
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      if (p == color)
        ++ink.fullCoverage;
      // The two ends are sorted for each channel, since the text colour may be darker than the
      // background in one channel and lighter in another.
      const auto between = [](int v, int a, int b) {
        return v >= std::min(a, b) && v <= std::max(a, b);
      };
      EXPECT_TRUE(between(p.r, background.r, color.r) && between(p.g, background.g, color.g) &&
                  between(p.b, background.b, color.b))
          << "pixel " << x << "," << y;
    }
  }
  return ink;
}

// ---- measuring -------------------------------------------------------------------------------

TEST(TextMeasure, GrowsWithTextAndScalesWithSize) {
  // The shared pointer has to stay in scope as long as the reference taken from it on the next
  // line.
  const auto owned = testTextEngine();
  const TextEngine& engine = *owned;
  EXPECT_EQ(engine.measure("", styleOf(20)), 0);
  float previous = 0;
  for (const char* text : {"T", "Ta", "Tal", "Tall", "Tallowin", "Tallowin 監視"}) {
    const float width = engine.measure(text, styleOf(20));
    EXPECT_GT(width, previous) << text;
    previous = width;
  }
  const std::string text = "Tallowin: 監視対象 (3 files)";
  const float at10 = engine.measure(text, styleOf(10));
  ASSERT_GT(at10, 0);
  for (float size : {12.5f, 14.0f, 20.0f, 28.0f, 56.0f}) {
    // The ratio to size 10 is compared with the ratio of the sizes: size 14 must give 1.4 within
    // 0.002. Text is thus expected to scale evenly, without widths being rounded to whole pixels.
    EXPECT_NEAR(engine.measure(text, styleOf(size)) / at10, size / 10, 0.002f) << size;
  }
}

TEST(TextMeasure, FullWidthJapaneseIsOneEmACharacter) {
  const auto owned = testTextEngine();
  const TextEngine& engine = *owned;
  // 15 characters, every one full width; Japanese is not kerned.
  const std::string text = "監視対象ファイルがありません。";
  for (float size : {12.0f, 15.0f, 28.0f}) {
    // Within the rounding of the platform's conversion of sizes (DirectWrite's is 0.2 % short).
    EXPECT_NEAR(engine.measure(text, styleOf(size)), 15 * size, 15 * size * 0.003f) << size;
  }
}

TEST(TextMeasure, KernsLatinPairs) {
  const auto owned = testTextEngine();
  const TextEngine& engine = *owned;
  if (underWine()) {
    GTEST_SKIP() << "Wine's DirectWrite applies no GPOS kerning";
  }
  const TextStyle style = styleOf(40);
  // Noto Sans CJK kerns Latin through its GPOS table; these pairs close up.
  for (const char* pair : {"AV", "To", "LT"}) {
    // Measured together, the pair must be at least half a pixel narrower at size 40 than its two
    // letters measured alone, so a rounding difference cannot pass for kerning.
    const float together = engine.measure(pair, style);
    const float apart = engine.measure(std::string(1, pair[0]), style) +
                        engine.measure(std::string(1, pair[1]), style);
    EXPECT_LT(together, apart - 0.5f) << pair;
  }
  // The counterpart to the pairs above: HH is not kerned, so its width is exactly the sum.
  EXPECT_FLOAT_EQ(engine.measure("HH", style), 2 * engine.measure("H", style));
}

#ifndef _WIN32
// Natively the heavier weights are the regular face emboldened; DirectWrite takes the family's
// real Medium and Bold faces, whose widths are their own.
TEST(TextMeasure, SynthesizedWeightsAddWidthPerGlyph) {
  const auto owned = testTextEngine();
  const TextEngine& engine = *owned;
  const std::string text = "Bold 太字";  // 7 glyphs, the space included
  const float normal = engine.measure(text, styleOf(24));
  // Medium adds 1/48 of the size to each glyph and Bold 1/24. At size 24 that is 0.5 and 1 pixel,
  // so the seven glyphs grow by 3.5 and 7 pixels. The space counts as a glyph too.
  EXPECT_NEAR(engine.measure(text, styleOf(24, FontWeight::Medium)) - normal, 7 * 24 / 48.0f, 1e-3);
  EXPECT_NEAR(engine.measure(text, styleOf(24, FontWeight::Bold)) - normal, 7 * 24 / 24.0f, 1e-3);
}
#endif

TEST(TextMeasure, SizesThatAreNotPositiveDrawNothing) {
  const auto owned = testTextEngine();
  const TextEngine& engine = *owned;
  Pixmap pixmap(40, 40);
  pixmap.clear(Color::rgb(0xffffff));
  Canvas canvas(pixmap);
  // NaN compares false with everything, so an engine that only tested for size <= 0 would let it
  // through.
  for (float size : {0.0f, -12.0f, std::nanf("")}) {
    const TextStyle style = styleOf(size, FontWeight::Bold);
    EXPECT_EQ(engine.measure("監視 abc", style), 0) << size;
    engine.draw(canvas, engine.layout("監視 abc", style, 100, 1), {5, 5}, style);
  }
  // The colour passed here does not matter as long as no pixel differs from the background; right
  // at -1 shows that none does.
  EXPECT_EQ(inkOf(pixmap, Color::rgb(0xffffff), Color{}).right, -1);
}

TEST(TextMeasure, InvalidUtf8BecomesReplacementCharacters) {
  const auto owned = testTextEngine();
  const TextEngine& engine = *owned;
  const TextStyle style = styleOf(16);
  const float replacement = engine.measure("\uFFFD", style);
  ASSERT_GT(replacement, 0);
  struct Case {
    const char* name;
    std::string bytes;
    // In these cases there is one replacement for each byte: the truncated "\xe3\x81" counts as
    // two and the four bytes past U+10FFFF as four. A decoder that folded a broken sequence into
    // one character would fail.
    int replacements;
  };
  const Case cases[] = {
      {"stray continuation", "\x80", 1},        {"invalid byte", "\xff", 1},
      {"truncated two-byte", "\xc3", 1},        {"truncated three-byte", "\xe3\x81", 2},
      {"overlong slash", "\xc0\xaf", 2},        {"surrogate", "\xed\xa0\x80", 3},
      {"past U+10FFFF", "\xf4\x90\x80\x80", 4},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(engine.measure(c.bytes, style), c.replacements * replacement) << c.name;
    // Between letters, kerning may move them by a little: far less than one more character.
    EXPECT_NEAR(
        engine.measure("a" + c.bytes + "b", style),
        engine.measure("a", style) + c.replacements * replacement + engine.measure("b", style),
        replacement / 4)
        << c.name;
    // Replacement affects only what is measured and shown. The line keeps the original bytes, so
    // offsets into it still match the caller's string.
    const TextLayout layout = engine.layout("x" + c.bytes + "y", style, 1e6f);
    ASSERT_EQ(layout.lines.size(), 1u) << c.name;
    EXPECT_EQ(layout.lines[0].text, "x" + c.bytes + "y") << c.name;
  }
}

// ---- metrics and line breaking ---------------------------------------------------------------

TEST(TextLayout, LinesAdvanceByTheLineHeightWithTheGlyphBoxCentred) {
  const auto owned = testTextEngine();
  const TextEngine& engine = *owned;
  TextStyle style = styleOf(20);
  style.lineHeight = 1.5f;
  const TextEngine::Metrics m = engine.metrics(style);
  // The advance is size times line height: 20 * 1.5 = 30.
  EXPECT_FLOAT_EQ(m.lineAdvance, 30);
  EXPECT_NEAR(m.ascent + m.descent, 20, 0.5f);  // Noto's typographic box is one em
  EXPECT_GT(m.ascent, m.descent);
  const TextLayout layout = engine.layout("a\nb\nc", style, 1000);
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_FLOAT_EQ(layout.size.height, 90);
  // The space left over in the line is shared equally above and below the glyph box. With a box 20
  // high in a line of 30, 5 go above it, and the baseline lies a further ascent down.
  EXPECT_FLOAT_EQ(layout.lines[0].baseline, (30 - m.ascent - m.descent) / 2 + m.ascent);
  // From the first line to the third there are two advances, 2 * 30.
  EXPECT_FLOAT_EQ(layout.lines[2].baseline - layout.lines[0].baseline, 60);
}

TEST(TextLayout, BreaksLines) {
  const auto owned = testTextEngine();
  const TextEngine& engine = *owned;
  const float em = 20;
  const TextStyle style = styleOf(em);
  // Limits for Latin text are measured from the words that should fit, so the expected breaks do
  // not depend on the font's letter widths.
  const auto width = [&](const char* text) { return engine.measure(text, style); };
  struct Case {
    const char* name;
    std::string text;
    float maxWidth;
    std::vector<std::string> lines;
  };
  // Japanese limits are given in ems because each full-width character is one em. A limit of 5.5
  // em is 110 pixels: five characters take 100 and a sixth does not fit, so a line of four shows
  // that a line-start rule moved a character down.
  const Case cases[] = {
      {"fits", "one two", width("one two"), {"one two"}},
      {"empty", "", 100, {""}},
      {"Latin at spaces",
       "the quick brown fox",
       width("the quick brown"),
       {"the quick brown", "fox"}},
      {"spaces hang past the edge", "one two     three", width("one two"), {"one two", "three"}},
      {"long word between characters", "abcdefghij", width("abcd"), {"abcd", "efgh", "ij"}},
      {"long word after a short one", "go abcdefghij", width("abcde"), {"go", "abcde", "fghij"}},
      {"explicit newlines", "a\nb\n\nc\n", 1000, {"a", "b", "", "c", ""}},
      {"CRLF", "a\r\nb", 1000, {"a", "b"}},
      {"newline before a wrap",
       "one two\nthree four",
       width("three"),
       {"one", "two", "three", "four"}},
      {"leading spaces kept after a newline", "a\n  b", 1000, {"a", "  b"}},
      // Small kana and 。 do not start a line: フ moves down with ァ, ん with 。.
      {"Japanese",
       "監視対象ファイルがありません。",
       5.5f * em,
       {"監視対象", "ファイルが", "ありませ", "ん。"}},
      {"Japanese, one line",
       "監視対象ファイルがありません。",
       15 * em,
       {"監視対象ファイルがありません。"}},
      // 「 does not end a line; 」 does not start one.
      {"brackets", "これは「テスト」です", 4.5f * em, {"これは", "「テス", "ト」です"}},
      {"Japanese then Latin",
       "保存先: C:/data/files",
       width("保存先: C:/data/"),
       {"保存先:", "C:/data/files"}},
      {"Latin then Japanese", "Tallowinは監視中", width("Tallowinは"), {"Tallowinは", "監視中"}},
  };
  for (const Case& c : cases) {
    const std::string_view name = c.name;
    // Wine's DirectWrite never breaks inside a word that is too long for its line, and does not
    // let spaces hang past the edge.
    if (underWine() && (name.starts_with("long word") || name == "spaces hang past the edge")) {
      continue;
    }
#ifdef _WIN32
    // DirectWrite also breaks after a solidus before letters, as the Unicode rules allow.
    if (name == "Japanese then Latin") {
      continue;
    }
#endif
    const TextLayout layout = engine.layout(c.text, style, c.maxWidth);
    EXPECT_EQ(textsOf(layout), c.lines) << c.name;
    float widest = 0;
    for (const auto& line : layout.lines) {
      // The small allowance covers float rounding, since several limits are exactly the width of
      // the line that should fit.
      EXPECT_LE(line.width, c.maxWidth + 1e-3f) << c.name << ": " << line.text;
      // A line's width has to match its text as returned. Spaces dropped at a break are in neither
      // of them, so they cannot widen the layout.
      EXPECT_FLOAT_EQ(line.width, engine.measure(line.text, style)) << c.name << ": " << line.text;
      widest = std::max(widest, line.width);
    }
    EXPECT_FLOAT_EQ(layout.size.width, widest) << c.name;
    // Every line adds one advance, empty ones included. The empty text is therefore one line high,
    // and "a\nb\n\nc\n" is five.
    EXPECT_FLOAT_EQ(layout.size.height, c.lines.size() * em * style.lineHeight) << c.name;
  }
}

TEST(TextLayout, EndsTheLastAllowedLineWithAnEllipsis) {
  const auto owned = testTextEngine();
  const TextEngine& engine = *owned;
  const TextStyle style = styleOf(16);
  const auto width = [&](const char* text) { return engine.measure(text, style); };
  struct Case {
    const char* name;
    std::string text;
    float maxWidth;
    int maxLines;
    std::vector<std::string> lines;  // the last one's text before "…" need only start the line
  };
  // Limits come from the uncut text, so the ellipsis has to take its room from the letters: at the
  // width of "the quick" only something starting with "the q" needs to remain. "first" fits easily
  // but still gets an ellipsis, because the text after the newline is hidden.
  const Case cases[] = {
      {"one line of Latin", "the quick brown fox", width("the quick"), 1, {"the q"}},
      {"two lines of Japanese", "監視対象ファイルがありません。", 4.5f * 16, 2, {"監視対象", "フ"}},
      {"a word too long for one line", "abcdefghij", width("abcd"), 1, {"ab"}},
      {"text after a newline", "first\nsecond", 1000, 1, {"first"}},
      {"narrower than the ellipsis", "abc", 1, 1, {""}},
  };
  for (const Case& c : cases) {
    const TextLayout layout = engine.layout(c.text, style, c.maxWidth, c.maxLines);
    ASSERT_EQ(layout.lines.size(), c.lines.size()) << c.name;
    // Only the last line is shortened, so those before it must match completely. Writing i + 1 on
    // the left avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < c.lines.size(); ++i) {
      EXPECT_EQ(layout.lines[i].text, c.lines[i]) << c.name;
    }
    const TextLine& last = layout.lines.back();
    ASSERT_TRUE(endsWith(last.text, kEllipsis)) << c.name << ": " << last.text;
    // The ellipsis takes three bytes in UTF-8, so its length is taken from the string and not
    // assumed to be one.
    const std::string kept = last.text.substr(0, last.text.size() - kEllipsis.size());
    // rfind with position 0 can only match at the start, which makes this a test for a prefix. How
    // many more letters are kept depends on the font.
    EXPECT_EQ(kept.rfind(c.lines.back(), 0), 0u) << c.name << ": " << last.text;
    // What is kept must be an unbroken piece of the source, so nothing may be changed or inserted
    // before the ellipsis.
    EXPECT_NE(c.text.find(kept), std::string::npos) << c.name << ": " << last.text;
    EXPECT_FLOAT_EQ(last.width, engine.measure(last.text, style)) << c.name;
    // A limit of 1 is narrower than the ellipsis itself. The ellipsis is shown all the same, so
    // the width cannot be held to the limit in that case.
    if (c.maxWidth >= width("…")) {
      EXPECT_LE(last.width, c.maxWidth + 1e-3f) << c.name;
    }
  }
  // Text that fits in the allowed lines is left alone.
  EXPECT_EQ(textsOf(engine.layout("bb bb", style, width("bb"), 2)),
            (std::vector<std::string>{"bb", "bb"}));
}

// ---- drawing ---------------------------------------------------------------------------------

TEST(TextDraw, InksOnlyInsideTheLayoutInTheStyleColour) {
  const auto owned = testTextEngine();
  const TextEngine& engine = *owned;
  const Color white = Color::rgb(0xffffff);
  TextStyle style = styleOf(28, FontWeight::Bold);
  style.color = Color::rgb(0xc01020);
  Pixmap pixmap(240, 80);
  pixmap.clear(white);
  Canvas canvas(pixmap);
  const TextLayout layout = engine.layout("Iil 監", style, 1000);
  // A fractional origin brings rounding into play. The bounds below are widened to whole pixels:
  // ink may begin at column 20 and row 10.
  const Point origin{20.3f, 10.6f};
  engine.draw(canvas, layout, origin, style);
  const Ink ink = inkOf(pixmap, white, style.color);
  ASSERT_GE(ink.right, 0) << "nothing drawn";
  EXPECT_GE(ink.left, std::floor(origin.x));
  EXPECT_LE(ink.right, std::ceil(origin.x + layout.size.width));
  EXPECT_GE(ink.top, std::floor(origin.y));
  EXPECT_LE(ink.bottom, std::ceil(origin.y + layout.size.height));
  // The last glyph's ink ends within a couple of pixels of the measured width.
  EXPECT_NEAR(ink.right, origin.x + layout.size.width, 3);
  // Bold stems are solid: many pixels take the colour exactly.
  EXPECT_GT(ink.fullCoverage, 50);
}

TEST(TextDraw, PlacesGlyphsOnWholePixels) {
  const auto owned = testTextEngine();
  const TextEngine& engine = *owned;
  const Color white = Color::rgb(0xffffff);
  const TextStyle style = styleOf(20);
  const TextLayout layout = engine.layout("監視 AVTo", style, 1000);
  const int w = 120, h = 40;
  const auto render = [&](Point origin) {
    Pixmap pixmap(w, h);
    pixmap.clear(white);
    Canvas canvas(pixmap);
    engine.draw(canvas, layout, origin, style);
    return pixmap;
  };
  const Pixmap whole = render({10, 6});
  // Compares each pixel of the reference with the one dx, dy away in the other picture. Pixels
  // whose partner would lie outside are passed over, so a shift does not fail at the edges.
  const auto sameMovedBy = [&](const Pixmap& moved, int dx, int dy) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int mx = x + dx, my = y + dy;
        if (mx < 0 || my < 0 || mx >= w || my >= h)
          continue;
        if (whole.pixel(x, y) != moved.pixel(mx, my))
          return false;
      }
    }
    return true;
  };
  // Moving the origin from (10, 6) to (13, 8) must shift the picture by exactly (3, 2).
  EXPECT_TRUE(sameMovedBy(render({13, 8}), 3, 2));
#ifdef _WIN32
  // DirectWrite places glyphs at the sub-pixel positions it asks for: only whole moves are exact.
  return;
#endif
  // From a fractional origin the picture is the same, moved by whole pixels: nothing is
  // resampled and the glyphs keep their spacing.
  for (Point origin :
       {Point{10.3f, 6.2f}, Point{10.6f, 5.6f}, Point{9.5f, 6.5f}, Point{10.49f, 5.51f}}) {
    const Pixmap moved = render(origin);
    // The test does not fix which way an origin is rounded. It accepts any shift of up to one
    // pixel each way, as long as one shift fits the whole picture: an origin of (10.6, 5.6)
    // rounded to (11, 6) matches with dx 1 and dy 0.
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx)
        found = found || sameMovedBy(moved, dx, dy);
    }
    EXPECT_TRUE(found) << origin.x << "," << origin.y;
  }
}

TEST(TextDraw, RespectsTheClip) {
  const auto owned = testTextEngine();
  const TextEngine& engine = *owned;
  const Color white = Color::rgb(0xffffff);
  const TextStyle style = styleOf(24);
  const TextLayout layout = engine.layout("監視対象ファイル\nTallowin", style, 1000);
  Pixmap full(240, 90), clipped(240, 90);
  full.clear(white);
  clipped.clear(white);
  {
    Canvas canvas(full);
    engine.draw(canvas, layout, {4, 4}, style);
  }
  Canvas canvas(clipped);
  // The rectangle is x, y, width and height, so it covers columns 60 to 129 and rows 0 to 39, the
  // same half-open ranges as the test for inside below.
  canvas.clipRect({60, 0, 70, 40});
  engine.draw(canvas, layout, {4, 4}, style);
  for (int y = 0; y < 90; ++y) {
    for (int x = 0; x < 240; ++x) {
      const bool inside = x >= 60 && x < 130 && y < 40;
      // Inside the clip the text must be the same as without one, so clipping may not move or
      // reshape glyphs. Outside, the background must be untouched.
      ASSERT_EQ(clipped.pixel(x, y), inside ? full.pixel(x, y) : white.packed()) << x << "," << y;
    }
  }
}

TEST(TextDraw, DrawsTheSameAfterTheGlyphCacheOverflows) {
  const auto owned = testTextEngine();
  const TextEngine& engine = *owned;
  const Color white = Color::rgb(0xffffff);
  const TextStyle style = styleOf(18, FontWeight::Medium);
  const TextLayout layout = engine.layout("監視 Tallowin", style, 1000);
  const auto render = [&] {
    Pixmap pixmap(160, 30);
    pixmap.clear(white);
    Canvas canvas(pixmap);
    engine.draw(canvas, layout, {2, 2}, style);
    // Copies the pixels out so that two renderings compare with ==. It reads width times height
    // values in a row and so relies on rows without padding.
    return std::vector<std::uint32_t>(pixmap.data(), pixmap.data() + 160 * 30);
  };
  const auto before = render();
  // Large glyphs, more than the cache holds, each drawn so that it is rendered.
  Pixmap big(256, 256);
  Canvas canvas(big);
  const TextStyle large = styleOf(200);
  // Each of the 300 code points is a different ideograph, so no drawing can reuse a glyph from an
  // earlier one.
  for (char32_t c = 0x4E00; c < 0x4E00 + 300; ++c) {
    // Encodes the character as three UTF-8 bytes, which is right only from U+0800 to U+FFFF.
    // U+4E00 becomes E4 B8 80.
    std::string utf8 = {static_cast<char>(0xE0 | (c >> 12)),
                        static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                        static_cast<char>(0x80 | (c & 0x3F))};
    engine.draw(canvas, engine.layout(utf8, large, 1000), {0, 0}, large);
  }
  // Glyphs pushed out of the cache have to be rendered again with identical pixels, and glyphs
  // still held must not have been overwritten.
  EXPECT_EQ(render(), before);
}

// A sheet of samples for a person to look at: sizes 12 to 28 at 1x and 2x, normal, medium and bold.
TEST(TextDraw, RendersASampleSheet) {
  const auto owned = testTextEngine();
  const TextEngine& engine = *owned;
  const Color background = Color::rgb(0xfafafa);
  Pixmap pixmap(1500, 1180);
  pixmap.clear(background);
  Canvas canvas(pixmap);
  const std::string sample = "監視対象ファイルがありません。Tallowin 1.0 — AV To kerning, (設定)";
  float y = 8;
  for (float scale : {1.0f, 2.0f}) {
    for (float size : {12.0f, 14.0f, 16.0f, 20.0f, 28.0f}) {
      // Leaves out 28 at 2x, so the sheet has five sizes at 1x and four at 2x, each in three
      // weights: 27 samples.
      if (scale == 2 && size > 20)
        continue;
      for (FontWeight weight : {FontWeight::Normal, FontWeight::Medium, FontWeight::Bold}) {
        TextStyle style = styleOf(size * scale, weight);
        const TextLayout layout = engine.layout(sample, style, 1480);
        engine.draw(canvas, layout, {10, y}, style);
        y += layout.size.height;
      }
    }
  }
  TextStyle wrapped = styleOf(14);
  wrapped.color = Color::rgb(0x204080);
  // The width of 260 and the limit of three lines put wrapping in both scripts, and an ellipsis if
  // the text runs longer, on the sheet as well.
  const TextLayout layout = engine.layout(
      "「監視対象ファイル」が見つからないときは、ネットワークの接続を確認してください。"
      " Long Latin words wrap at spaces, and so does this sentence.",
      wrapped, 260, 3);
  // The fill shows the layout's height behind the text. It has to be drawn first, or it would
  // cover the glyphs.
  canvas.fillRect({10, y, 260, layout.size.height}, Color::rgb(0xe8eef8));
  engine.draw(canvas, layout, {10, y}, wrapped);
  const std::string path = picturePath("text_sample.png");
  ASSERT_TRUE(pixmap.writePng(path)) << path;
}

}  // namespace
}  // namespace tallowin::ui
