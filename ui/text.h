#pragma once

// The toolkit's text interface. Two backends implement it: HarfBuzz, FreeType and fontconfig
// natively, the Windows one on Windows.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/canvas.h"
#include "ui/color.h"
#include "ui/geometry.h"

namespace tallowin::ui {

enum class FontWeight { Normal, Medium, Bold };

struct TextStyle {
  float size = 14;  // in pixels (the caller has applied the display scale)
  FontWeight weight = FontWeight::Normal;
  Color color = Color::rgb(0x1a1c1e);
  float lineHeight = 1.4f;  // line advance as a multiple of `size`
};

enum class TextAlign { Start, Center, End };

// One laid-out line: the part of the text it shows (UTF-8; ends in "…" when trimmed), its
// advance width and the position of its baseline from the top of the block.
struct TextLine {
  std::string text;
  std::size_t begin = 0;  // byte range of the source text this line shows
  std::size_t end = 0;
  float width = 0;
  float baseline = 0;
};

// What a backend keeps of a laid-out paragraph (shaped glyph runs, its own layout object).
class ShapedText {
 public:
  virtual ~ShapedText() = default;
};

// A laid-out paragraph. Copyable and cheap to copy; the shaped runs are shared.
struct TextLayout {
  std::vector<TextLine> lines;
  Size size;                                 // width of the widest line, height of all lines
  std::shared_ptr<const ShapedText> shaped;  // the backend's; null for an empty layout
};

// The platform's text: fonts from the installed collection (the UI face first, then the system's
// fallback for characters it lacks), shaping of every script, bidirectional runs, line breaking
// by the Unicode rules (Japanese closing punctuation never starts a line), "…" trimming,
// hit-testing and drawing into the software canvas. All in device pixels.
class TextEngine {
 public:
  virtual ~TextEngine() = default;

  struct Metrics {
    float ascent = 0;
    float descent = 0;
    float lineAdvance = 0;
  };
  // Of the UI face at a size.
  virtual Metrics metrics(const TextStyle& style) const = 0;

  // The advance width of one line of text.
  virtual float measure(std::string_view text, const TextStyle& style) const;

  // Breaks text into lines no wider than `maxWidth` (explicit line feeds always break); with
  // `maxLines` > 0, the last allowed line ends in "…" when text remains or does not fit.
  virtual TextLayout layout(std::string_view text, const TextStyle& style, float maxWidth,
                            int maxLines = 0) const = 0;

  // Draws a layout with its top-left corner at `origin`. With an alignment other than Start,
  // each line is moved within `boxWidth`.
  virtual void draw(Canvas& canvas, const TextLayout& layout, Point origin, const TextStyle& style,
                    TextAlign align = TextAlign::Start, float boxWidth = 0) const = 0;

  // The byte offset in the source text of the caret position nearest `point` (relative to the
  // layout's top-left corner), and the reverse: where the caret before `offset` stands.
  virtual std::size_t hitTest(const TextLayout& layout, Point point) const = 0;
  virtual Point caretPosition(const TextLayout& layout, std::size_t offset) const = 0;

  // The installed fonts changed: the next layout uses the new collection; the old one is let go
  // once no layout holds it.
  virtual void reloadFonts() = 0;

  // Lets go of rendered glyphs and other caches while nothing is shown.
  virtual void dropCaches() = 0;

  // One glyph a layout shows, in visual order within its line: which glyph of which font, the
  // source text's byte offset of its cluster, and where it stands on the line.
  struct ShownGlyph {
    std::size_t line = 0;
    std::uint32_t glyph = 0;  // 0 is the font's .notdef: a character the font lacks
    std::string family;
    std::size_t cluster = 0;
    float x = 0;  // from the line's start
    float advance = 0;
    bool rightToLeft = false;
  };
  // The glyphs of a layout, for tests and diagnostics; none where a backend does not tell.
  virtual std::vector<ShownGlyph> shownGlyphs(const TextLayout& layout) const;
};

// Where the text engine's fonts come from.
struct TextEngineOptions {
  // The UI face: the first of these families that is installed.
  std::vector<std::string> uiFamilies = {"Yu Gothic UI", "Meiryo UI", "Meiryo", "MS Gothic",
                                         "Noto Sans CJK JP"};
};

// The platform's text engine (DirectWrite on Windows, HarfBuzz/FreeType/fontconfig elsewhere);
// defined by the backend the build links. Throws std::runtime_error when no UI face is installed.
std::shared_ptr<TextEngine> makeTextEngine(const TextEngineOptions& options = {});

}  // namespace tallowin::ui
