/*
 * Runs the DirectWrite engine against the fonts really installed on the machine, so the results
 * depend on those fonts. Most tests lay out a string and read back its glyph runs with
 * drawnGlyphRuns, then find the run of a source byte and check its face, glyphs, direction or
 * place. Others compare measured widths, carets and hit tests of one layout, or draw into a white
 * pixmap and look at the pixels. The reload tests look inside the layout at the FontGeneration it
 * holds. Positions in the source text are UTF-8 byte offsets throughout, not characters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "system_fallback.h"
#include "ui/platform/directwrite/directwrite_text_engine.h"
#include "ui/platform/directwrite/font_fallback.h"
#include "ui/platform/directwrite/shaped_layout.h"

namespace tallowin::ui::directwrite {
namespace {

// `script` only labels a failure through SCOPED_TRACE; `name` is the text laid out.
struct ScriptCase {
  const char* script;
  const char* name;
};

// File names as office shares hold them.
const ScriptCase kNames[] = {
    {"Japanese", "議事録_2026年度（最終版）.docx"},
    {"Hangul", "회의록.xlsx"},
    {"Arabic", "تقرير.pdf"},
    {"Hebrew", "דוח שנתי.txt"},
    {"Thai", "รายงาน.txt"},
    {"Devanagari", "रिपोर्ट.txt"},
    {"Greek with tonos", "Παρουσίαση.pptx"},
    {"Cyrillic", "Отчёт за квартал.docx"},
    {"Latin with combining marks", "Cafe\u0301 Re\u0301sume\u0301 n\u0303.txt"},
    {"CJK extension B", "𠮷野家の𩸽.txt"},
    {"Emoji", "😀お知らせ.txt"},
};

// Black, so that on the white pixmaps below ink shows as a channel under 255.
TextStyle style(float size = 20) {
  TextStyle s;
  s.size = size;
  s.color = Color::rgb(0x000000);
  return s;
}

// `smoothing` is captured by value because the engine keeps the function after this call returns.
// Fixing it here keeps the tests independent of the user's own setting.
std::shared_ptr<TextEngine> engineWith(FontSmoothing smoothing = {}) {
  return makeDirectWriteTextEngine({}, SystemSettings{[smoothing] { return smoothing; }});
}

// The run that shows source byte `byte`.
const DrawnGlyphRun* runAt(const std::vector<DrawnGlyphRun>& runs, std::size_t byte) {
  // The ranges are half open, so a byte at textEnd belongs to the next run. The pointer returned
  // leads into `runs`: the vector must be a named local that outlives it, not a temporary.
  for (const DrawnGlyphRun& run : runs) {
    if (byte >= run.textBegin && byte < run.textEnd) {
      return &run;
    }
  }
  return nullptr;
}

float advanceOf(const DrawnGlyphRun& run) {
  float sum = 0;
  for (float a : run.advances) {
    sum += a;
  }
  return sum;
}

// The horizontal extent of a run's ink boxes: right-to-left runs grow leftwards from their
// origin.
std::pair<float, float> extentOf(const DrawnGlyphRun& run) {
  // With the origin at x = 50 and a width of 40, an odd (right-to-left) level gives 10 to 50 and
  // an even one 50 to 90.
  const float width = advanceOf(run);
  return run.bidiLevel % 2 == 1 ? std::make_pair(run.x - width, run.x)
                                : std::make_pair(run.x, run.x + width);
}

TEST(DirectWriteText, EveryScriptIsDrawnWithRealGlyphs) {
  const auto engine = engineWith();
  for (const ScriptCase& c : kNames) {
    SCOPED_TRACE(c.script);
    const std::string name = c.name;
    // Unlimited width and one line keep wrapping and trimming out of it, so the line's text must
    // equal the source byte for byte.
    const TextLayout layout = engine->layout(name, style(), INFINITY, 1);
    ASSERT_EQ(1u, layout.lines.size());
    EXPECT_EQ(name, layout.lines[0].text);
    const std::vector<DrawnGlyphRun> runs = drawnGlyphRuns(layout);
    ASSERT_FALSE(runs.empty());
    for (const DrawnGlyphRun& run : runs) {
      // Glyph 0 is .notdef in an OpenType face, the box shown for a character the face lacks; one
      // here means that fallback found no face for it.
      for (UINT16 glyph : run.glyphs) {
        EXPECT_NE(0, glyph) << "a .notdef glyph from "
                            << std::string(run.family.begin(), run.family.end());
      }
    }
    // Every character is in some run: none dropped.
    for (std::size_t byte = 0; byte < name.size(); ++byte) {
      // Going by bytes also covers the inner bytes of a multi-byte character, so a run's range
      // must span whole UTF-8 sequences.
      EXPECT_NE(nullptr, runAt(runs, byte)) << "byte " << byte;
    }
  }
}

TEST(DirectWriteText, ArabicAndHebrewRunRightToLeftInsideTheLine) {
  const auto engine = engineWith();
  for (const std::string name : {"تقرير.pdf", "דוח.pdf"}) {
    SCOPED_TRACE(name);
    const std::vector<DrawnGlyphRun> runs =
        drawnGlyphRuns(engine->layout(name, style(), INFINITY, 1));
    const DrawnGlyphRun* word = runAt(runs, 0);
    // One past the dot is the "p", a strongly left-to-right letter. The dot itself is neutral and
    // takes its direction from what surrounds it.
    const DrawnGlyphRun* extension = runAt(runs, name.find(".pdf") + 1);
    ASSERT_TRUE(word && extension);
    EXPECT_EQ(1u, word->bidiLevel % 2);
    EXPECT_EQ(0u, extension->bidiLevel % 2);
    // The paragraph reads left to right: the word first, then its extension on its right.
    EXPECT_LE(extentOf(*word).second, extentOf(*extension).first + 0.01f);
    EXPECT_LT(extentOf(*word).first, extentOf(*extension).first);
  }
  // Arabic letters join: teh at the start of a word takes its initial form, not the one it has
  // standing alone.
  const auto glyphOf = [&](const std::string& text) {
    // Glyphs of a right-to-left run come in reading order, so glyphs[0] belongs to the first
    // letter, not the leftmost. If neither text gives a glyph, both calls return 0 and the
    // comparison below fails rather than passes.
    const std::vector<DrawnGlyphRun> runs =
        drawnGlyphRuns(engine->layout(text, style(), INFINITY, 1));
    return runs.empty() || runs[0].glyphs.empty() ? UINT16{0} : runs[0].glyphs[0];
  };
  EXPECT_NE(glyphOf("ت"), glyphOf("تقرير"));
}

TEST(DirectWriteText, AFolderInArabicKeepsThePathSeparatorsInOrder) {
  const auto engine = engineWith();
  // By the plain bidi rules the two Arabic words, with the separators and 2026 between them, would
  // form one right-to-left stretch, and the later word would stand left of the earlier one.
  const std::string path = "C:\\共有\\تقارير\\2026\\تقرير.pdf";
  const std::vector<DrawnGlyphRun> runs =
      drawnGlyphRuns(engine->layout(path, style(), INFINITY, 1));
  // The parts between separators go left to right in the order of the path.
  const std::vector<std::string> parts = {"C:", "共有", "تقارير", "2026", "تقرير", "pdf"};
  // Below 0, so that the first part may start at the layout's left edge and still pass the strict
  // comparison.
  float previous = -1;
  for (const std::string& part : parts) {
    SCOPED_TRACE(part);
    const DrawnGlyphRun* run = runAt(runs, path.find(part));
    ASSERT_NE(nullptr, run);
    const float left = extentOf(*run).first;
    // Strictly greater also means that no two neighbouring parts share a run, since a shared run
    // would give both the same left edge.
    EXPECT_GT(left, previous);
    previous = left;
  }
}

TEST(DirectWriteText, ACombiningMarkSitsOnItsBase) {
  const auto engine = engineWith();
  // The acute accent takes no room of its own: it stands over the e.
  EXPECT_NEAR(engine->measure("Cafe", style()), engine->measure("Cafe\u0301", style()), 0.01f);
  const std::string text = "e\u0301";
  const std::vector<DrawnGlyphRun> runs =
      drawnGlyphRuns(engine->layout(text, style(), INFINITY, 1));
  // A single run shows that the mark was not sent to another face than its letter, which would
  // split the pair.
  ASSERT_EQ(1u, runs.size());
  // One cluster: both characters map to the first glyph.
  ASSERT_EQ(2u, runs[0].clusterMap.size());
  EXPECT_EQ(runs[0].clusterMap[0], runs[0].clusterMap[1]);
}

TEST(DirectWriteText, TheFallbackFaceIsTheOneTheSystemNames) {
  const auto engine = engineWith();
  const TextLayout sample = engine->layout("a", style(), INFINITY, 1);
  // Latin text is drawn in the UI face itself, so this run names it. The family is copied out, as
  // the vector of runs is gone after this statement.
  const std::wstring uiFamily = drawnGlyphRuns(sample).at(0).family;
  for (const std::string text : {"تقرير", "รายงาน", "रिपोर्ट", "דוח"}) {
    SCOPED_TRACE(text);
    const std::vector<DrawnGlyphRun> runs =
        drawnGlyphRuns(engine->layout(text, style(), INFINITY, 1));
    ASSERT_FALSE(runs.empty());
    const std::wstring expected = systemFallbackFamily(widen(text), uiFamily);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(runs[0].family == expected);
    // Without this the test could pass with no fallback at all, if the system's answer were just
    // the UI family handed to it.
    EXPECT_FALSE(runs[0].family == uiFamily);
  }
}

TEST(DirectWriteText, EmojiFallBackToAnEmojiFace) {
  const auto engine = engineWith();
  const std::vector<DrawnGlyphRun> runs =
      drawnGlyphRuns(engine->layout("😀お知らせ", style(), INFINITY, 1));
  const DrawnGlyphRun* emoji = runAt(runs, 0);
  ASSERT_NE(nullptr, emoji);
  const auto& families = kEmojiFamilies;
  // Any family of the list will do, since which one comes first depends on what is installed. The
  // list holds wide C strings, but comparing one with a std::wstring goes by content, not by
  // address.
  EXPECT_TRUE(std::find(std::begin(families), std::end(families), emoji->family) !=
              std::end(families))
      << std::string(emoji->family.begin(), emoji->family.end());
}

TEST(DirectWriteText, ATrimmedLineEndsInAnEllipsisWithinItsWidth) {
  const auto engine = engineWith();
  const std::string text = "共有フォルダー Παρουσίαση تقرير รายงาน 😀 회의록 Отчёт final.pptx";
  // With 1 the trimmed line is the whole layout; with 2 it follows a full line, so its `begin` is
  // no longer 0 and the byte offsets of a later line are tested too.
  for (const int maxLines : {1, 2}) {
    SCOPED_TRACE(maxLines);
    const TextLayout layout = engine->layout(text, style(), 150, maxLines);
    ASSERT_EQ(static_cast<std::size_t>(maxLines), layout.lines.size());
    const TextLine& last = layout.lines.back();
    // Guards the subtraction below, which would wrap around for a text under three bytes; "…" is
    // three bytes in UTF-8.
    ASSERT_GE(last.text.size(), 3u);
    EXPECT_EQ("\u2026", last.text.substr(last.text.size() - 3));
    EXPECT_LE(last.width, 150.001f);
    EXPECT_GT(last.width, 100.0f);  // filled, not cut short
    // `begin` and `end` cover source bytes only: the ellipsis is in the line's text but not in its
    // range.
    EXPECT_EQ(last.text.substr(0, last.text.size() - 3),
              text.substr(last.begin, last.end - last.begin));
    for (const DrawnGlyphRun& run : drawnGlyphRuns(layout)) {
      for (UINT16 glyph : run.glyphs) {
        EXPECT_NE(0, glyph);
      }
    }
  }
}

TEST(DirectWriteText, JapaneseClosingPunctuationNeverStartsALine) {
  const auto engine = engineWith();
  // Room for the five kana and 2 more, too little for the full stop. A break by width alone would
  // put "。" at the head of the second line.
  const float width = engine->measure("あいうえお", style()) + 2;
  const TextLayout layout = engine->layout("あいうえお。かきくけこ", style(), width);
  ASSERT_GE(layout.lines.size(), 2u);
  // rfind with position 0 looks only at the start of the text, so it returns 0 exactly when the
  // line begins with "。".
  EXPECT_NE(0u, layout.lines[1].text.rfind("。", 0));
  for (const TextLine& line : layout.lines) {
    // This rules out the other way of keeping the mark off the next line, letting it hang past the
    // edge; a kana has to move down with it instead.
    EXPECT_LE(line.width, width + 0.001f);
  }
}

TEST(DirectWriteText, LatinWrapsBetweenWordsAndExplicitLineFeedsBreak) {
  const auto engine = engineWith();
  const float width = engine->measure("annual report", style()) + 1;
  const TextLayout layout = engine->layout("annual report final\nnext", style(), width);
  ASSERT_EQ(3u, layout.lines.size());
  // The space where the line wraps is in neither line's text, and neither is the line feed further
  // on.
  EXPECT_EQ("annual report", layout.lines[0].text);
  EXPECT_EQ("final", layout.lines[1].text);
  EXPECT_EQ("next", layout.lines[2].text);
  const TextEngine::Metrics m = engine->metrics(style());
  EXPECT_FLOAT_EQ(layout.lines[1].baseline - layout.lines[0].baseline, m.lineAdvance);
  EXPECT_FLOAT_EQ(3 * m.lineAdvance, layout.size.height);
  // The runs stand on the baselines the lines report.
  for (const DrawnGlyphRun& run : drawnGlyphRuns(layout)) {
    const bool onALine = std::any_of(layout.lines.begin(), layout.lines.end(), [&](const auto& l) {
      return std::abs(l.baseline - run.y) < 1.0f;
    });
    EXPECT_TRUE(onALine) << run.y;
  }
}

TEST(DirectWriteText, HitTestingAndCaretsComeFromTheSameLayout) {
  const auto engine = engineWith();
  const std::string text = "ab議事録";
  const TextLayout layout = engine->layout(text, style(), INFINITY, 1);
  const float a = engine->measure("a", style());
  EXPECT_NEAR(a, engine->caretPosition(layout, 1).x, 0.01f);
  // Just right of the boundary between "a" and "b", so the nearest caret place is byte 1; a point
  // past the middle of "b" would give 2.
  EXPECT_EQ(1u, engine->hitTest(layout, {a + 0.2f, 5}));
  // Byte 5, not character 3: "ab" takes two bytes and "議" three.
  const std::size_t kanji = text.find("事");
  const Point caret = engine->caretPosition(layout, kanji);
  EXPECT_EQ(kanji, engine->hitTest(layout, {caret.x + 0.2f, 5}));
  // Points outside the text are clamped to its ends: here byte 11, the full length, and below byte
  // 0.
  EXPECT_EQ(text.size(), engine->hitTest(layout, {1000, 5}));
  EXPECT_EQ(0u, engine->hitTest(layout, {-10, 5}));
}

TEST(DirectWriteText, CaretsInAnArabicWordRunFromRightToLeft) {
  const auto engine = engineWith();
  const std::string text = "تقرير.pdf";
  const TextLayout layout = engine->layout(text, style(), INFINITY, 1);
  const std::size_t lastLetter = text.find('.') - 2;  // the final reh, two bytes long
  const float first = engine->caretPosition(layout, 0).x;
  const float last = engine->caretPosition(layout, lastLetter).x;
  // In the text the dot comes straight after the last letter, yet its caret is at the other end of
  // the word, because the direction changes between them.
  const float dot = engine->caretPosition(layout, text.find('.')).x;
  EXPECT_GT(first, last);  // the word's first letter stands at its right end
  EXPECT_GT(dot, last);    // and the extension follows on the right
  // Half a pixel left of the first caret lies inside the first letter, near the edge where reading
  // starts, so the hit is byte 0.
  EXPECT_EQ(0u, engine->hitTest(layout, {first - 0.5f, 5}));
  EXPECT_EQ(text.size(), engine->hitTest(layout, {layout.size.width + 5, 5}));
}

// Draws black text on white with the given smoothing and returns the pixels.
Pixmap drawn(FontSmoothing smoothing) {
  const auto engine = engineWith(smoothing);
  Pixmap pixmap(200, 40);
  // Glyphs are blended into what the canvas holds, so the white has to be there before the draw.
  pixmap.clear(Color::rgb(0xffffff));
  Canvas canvas(pixmap);
  engine->draw(canvas, engine->layout("Report 議事録", style(), INFINITY, 1), {4, 4}, style());
  return pixmap;
}

TEST(DirectWriteText, ClearTypeWhereTheUserHasItGrayscaleOrAliasedElsewhere) {
  const auto count = [](const Pixmap& pixmap, auto&& test) {
    int n = 0;
    for (int y = 0; y < pixmap.height(); ++y) {
      for (int x = 0; x < pixmap.width(); ++x) {
        n += test(pixmap.colorAt(x, y)) ? 1 : 0;
      }
    }
    return n;
  };
  const auto inked = [](Color c) { return c.r < 255 || c.g < 255 || c.b < 255; };
  const auto coloured = [](Color c) { return c.r != c.g || c.g != c.b; };
  // Looking at red alone is enough for the two pixmaps this is used on, whose channels are checked
  // to be equal just before.
  const auto partial = [](Color c) { return c.r > 0 && c.r < 255; };

  // The system's ClearType level decides how coloured ClearType edges are (Wine's is 0).
  EXPECT_EQ(Antialiasing::ClearType, antialiasingOf(*engineWith({true, true})));
  EXPECT_EQ(Antialiasing::Grayscale, antialiasingOf(*engineWith({true, false})));
  // With smoothing off the ClearType flag no longer counts.
  EXPECT_EQ(Antialiasing::Aliased, antialiasingOf(*engineWith({false, true})));
  EXPECT_GT(count(drawn({true, true}), inked), 100);

  const Pixmap grayscale = drawn({true, false});
  EXPECT_GT(count(grayscale, inked), 100);
  // Grayscale coverage changes the three channels of black on white alike, so a pixel with unequal
  // channels would be subpixel output.
  EXPECT_EQ(0, count(grayscale, coloured));
  EXPECT_GT(count(grayscale, partial), 20);

  const Pixmap aliased = drawn({false, true});
  EXPECT_GT(count(aliased, inked), 100);
  EXPECT_EQ(0, count(aliased, coloured));
  // Aliased pixels are wholly in or out, so black on white leaves only 0 and 255.
  EXPECT_EQ(0, count(aliased, partial));
}

TEST(DirectWriteText, CentredAndEndAlignedLinesMoveWithinTheirBox) {
  const auto engine = engineWith();
  Pixmap pixmap(300, 40);
  const auto inkLeft = [&](TextAlign align) {
    // The pixmap is shared by the three calls, so ink left from an earlier alignment would be
    // found first without this.
    pixmap.clear(Color::rgb(0xffffff));
    Canvas canvas(pixmap);
    // The layout has no width limit of its own; the alignment is applied at draw time, within the
    // 300 passed here.
    engine->draw(canvas, engine->layout("ab", style(), INFINITY, 1), {0, 0}, style(), align, 300);
    // Columns are the outer loop, so the first pixel found is the leftmost ink, whatever its row.
    for (int x = 0; x < pixmap.width(); ++x) {
      for (int y = 0; y < pixmap.height(); ++y) {
        if (pixmap.colorAt(x, y) != Color::rgb(0xffffff)) {
          return x;
        }
      }
    }
    return -1;
  };
  const float width = engine->measure("ab", style());
  EXPECT_NEAR(inkLeft(TextAlign::Start), 0, 3);
  // A text 22 wide would start at 139 here and at 278 for End. The tolerance of 3 allows for the
  // gap between the pen position and the first ink.
  EXPECT_NEAR(inkLeft(TextAlign::Center), (300 - width) / 2, 3);
  EXPECT_NEAR(inkLeft(TextAlign::End), 300 - width, 3);
}

TEST(DirectWriteText, TheFirstFontsAreThoseTheProcessHasReadAlreadyAndAReloadReadsThemAgain) {
  // What the host reads while the window starts: the shared factory's system collection.
  const ComPtr<IDWriteFactory2> shared = createFactory(DWRITE_FACTORY_TYPE_SHARED);
  // Held to the end of the test, so that the collection read after the reload cannot be given the
  // same address and compare equal by chance.
  ComPtr<IDWriteFontCollection> read;
  ASSERT_HRESULT_SUCCEEDED(shared->GetSystemFontCollection(&read, FALSE));
  const auto engine = engineWith();
  const auto collectionOf = [](const TextLayout& layout) {
    // A cast to a reference throws std::bad_cast if the layout was not shaped by this engine,
    // where a pointer cast would give null.
    return dynamic_cast<const ShapedLayout&>(*layout.shaped).fonts->collection.Get();
  };
  EXPECT_EQ(read.Get(), collectionOf(engine->layout("議事録", style(), INFINITY, 1)));
  engine->reloadFonts();
  EXPECT_NE(read.Get(), collectionOf(engine->layout("議事録", style(), INFINITY, 1)));
}

TEST(DirectWriteText, AReloadLetsTheOldFontsGoOnceNoLayoutHoldsThem) {
  const auto engine = engineWith();
  TextLayout before = engine->layout("議事録", style(), INFINITY, 1);
  // Weak, so that the test itself does not keep the old fonts alive.
  std::weak_ptr<const FontGeneration> oldFonts =
      dynamic_cast<const ShapedLayout&>(*before.shaped).fonts;
  engine->reloadFonts();
  const TextLayout after = engine->layout("議事録", style(), INFINITY, 1);
  EXPECT_NE(oldFonts.lock(), dynamic_cast<const ShapedLayout&>(*after.shaped).fonts);
  // The old layout still draws with what it was made with.
  EXPECT_FALSE(drawnGlyphRuns(before).empty());
  // `before` is now what keeps the old generation; the engine has moved on to the new one.
  EXPECT_FALSE(oldFonts.expired());
  // Dropping the last holder must free the fonts at once, with no further call to the engine.
  before = {};
  EXPECT_TRUE(oldFonts.expired());
}

}  // namespace
}  // namespace tallowin::ui::directwrite

namespace tallowin::ui::directwrite {
namespace {

TEST(DirectWriteText, TheUiFaceIsTheFirstInstalledOfTheFamiliesAsked) {
  const auto familyDrawn = [](std::vector<std::string> families) {
    TextEngineOptions options;
    options.uiFamilies = std::move(families);
    const auto engine = makeDirectWriteTextEngine(options, {});
    // Latin letters, which both Noto families have, so the first run's family is the UI face and
    // not a fallback.
    const auto runs = drawnGlyphRuns(engine->layout("Report", style(), INFINITY, 1));
    return runs.empty() ? std::wstring() : runs.front().family;
  };
  EXPECT_EQ(L"Noto Sans CJK JP", familyDrawn({"No Such Face", "Noto Sans CJK JP"}));
  // Both are installed, so the order of the list alone decides.
  EXPECT_EQ(L"Noto Sans", familyDrawn({"Noto Sans", "Noto Sans CJK JP"}));
  TextEngineOptions none;
  none.uiFamilies = {"No Such Face", "Nor This One"};
  // The exception comes from making the engine, so a caller learns of missing fonts before the
  // first layout.
  EXPECT_THROW(makeDirectWriteTextEngine(none, {}), std::runtime_error);
}

}  // namespace
}  // namespace tallowin::ui::directwrite
