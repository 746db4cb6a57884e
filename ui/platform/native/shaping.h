#pragma once

#include <hb.h>

#include <cstdint>
#include <span>
#include <vector>

#include "ui/platform/native/code_points.h"
#include "ui/platform/native/font_collection.h"
#include "ui/text.h"

namespace tallowin::ui::native {

// One character of a paragraph, ready to shape.
struct ShapingItem {
  char32_t value;      // as shaped: control characters become invisible
  std::uint32_t byte;  // where it begins in the source text
  std::uint8_t level;  // bidirectional embedding level: odd is right to left
  hb_script_t script;  // marks and punctuation take the script of the text around them
  FontFace* face;
};

// Resolves one paragraph (text without line feeds) of a left-to-right block: the bidirectional
// levels by the Unicode algorithm, each character's script and the face that draws it. A run of
// one script that the UI face cannot draw whole is drawn by one fallback face where one has
// all of it, so a word keeps one look.
std::vector<ShapingItem> analyseParagraph(std::span<const CodePoint> chars, FontCollection& fonts);

struct PlacedGlyph {
  FontFace* face;
  std::uint32_t glyph;
  float x;  // pen position from the line's start
  float y;  // offset up from the baseline
  float advance;
  std::uint32_t item;     // the first item of its cluster
  std::uint32_t cluster;  // the cluster's byte offset in the source text
  bool rightToLeft;
};

// A line of glyphs in visual order, left to right.
struct ShapedLine {
  std::vector<PlacedGlyph> glyphs;
  float width = 0;
};

// Shapes lines with HarfBuzz: each run of one level, script and face on its own, the runs put in
// visual order. Used from one thread.
class Shaper {
 public:
  Shaper();
  ~Shaper();
  Shaper(const Shaper&) = delete;
  Shaper& operator=(const Shaper&) = delete;

  // items[begin, end) as one line at `size` pixels per em; a synthesized weight widens each glyph
  // that advances.
  ShapedLine shape(std::span<const ShapingItem> items, std::size_t begin, std::size_t end,
                   float size, FontWeight weight);

 private:
  hb_buffer_t* buffer_;
  std::vector<std::uint32_t> text_;
};

}  // namespace tallowin::ui::native
