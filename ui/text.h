#pragma once

#include <cstdint>
#include <memory>
#include <span>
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

// One face of a TrueType or OpenType font (a collection's face by index), with glyph bitmaps
// cached per size. Holds the font file's bytes.
class Font {
 public:
  // Throws std::invalid_argument when the bytes are not a font or the face does not exist.
  static std::shared_ptr<Font> fromBytes(std::vector<std::uint8_t> bytes, int faceIndex = 0);
  // The same over bytes the font does not own (a mapped font file): they must stay valid and
  // unchanged for as long as the font lives.
  static std::shared_ptr<Font> fromBorrowedBytes(std::span<const std::uint8_t> bytes,
                                                 int faceIndex = 0);
  // Reads a font file; throws std::runtime_error when it cannot be read.
  static std::shared_ptr<Font> fromFile(const std::string& path, int faceIndex = 0);
  ~Font();

  // Lets go of the rendered glyphs (while nothing is shown); they are rendered again when needed.
  void dropRenderedGlyphs();

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  explicit Font(std::unique_ptr<Impl> impl);
  static std::shared_ptr<Font> fromImpl(std::unique_ptr<Impl> impl, int faceIndex);
  std::unique_ptr<Impl> impl_;
};

// One laid-out line: its text (UTF-8), its width and the position of its baseline.
struct TextLine {
  std::string text;
  float width = 0;
  float baseline = 0;  // from the top of the text block
};

struct TextLayout {
  std::vector<TextLine> lines;
  Size size;  // width of the widest line, height of all lines
};

// Measures, breaks and draws UTF-8 text in one font: Japanese and Latin alike. Lines break at
// explicit line feeds and where the text does not fit: between spaces for Latin words, between any
// two characters of Japanese text (keeping closing punctuation off the start of a line).
class TextEngine {
 public:
  explicit TextEngine(std::shared_ptr<Font> font);
  Font& font() const { return *font_; }

  // Ascent, descent and line advance for a size, in pixels.
  struct Metrics {
    float ascent = 0;
    float descent = 0;
    float lineAdvance = 0;
  };
  Metrics metrics(const TextStyle& style) const;

  // The width of one line of text, kerning included.
  float measure(std::string_view text, const TextStyle& style) const;

  // Breaks text into lines no wider than `maxWidth`; with `maxLines` > 0, the last allowed line
  // ends in "…" when text remains or does not fit.
  TextLayout layout(std::string_view text, const TextStyle& style, float maxWidth,
                    int maxLines = 0) const;

  // Draws a layout with its top-left corner at `origin`; glyphs are placed on whole pixels so
  // they stay sharp.
  void draw(Canvas& canvas, const TextLayout& layout, Point origin, const TextStyle& style) const;

 private:
  std::shared_ptr<Font> font_;
};

}  // namespace tallowin::ui
