#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "ui/platform/native/font_collection.h"
#include "ui/platform/native/shaping.h"
#include "ui/text.h"

namespace tallowin::ui::native {

// What the native engine keeps of a layout: each line's glyphs, and the fonts they come from.
class NativeShapedText : public ShapedText {
 public:
  std::shared_ptr<FontCollection> fonts;
  std::vector<ShapedLine> lines;  // one per TextLine
  float lineAdvance = 0;
};

// Breaks and shapes a block of text: paragraphs at line feeds, lines where the text does not fit
// (by the line breaking rules), the last allowed line trimmed with "…".
TextLayout layoutBlock(std::string_view text, const TextStyle& style, float maxWidth, int maxLines,
                       const TextEngine::Metrics& metrics,
                       const std::shared_ptr<FontCollection>& fonts, Shaper& shaper);

}  // namespace tallowin::ui::native
