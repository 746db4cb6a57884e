/*
 * Default behaviour for text backends: width comes from an unbounded layout's widest line, and no
 * glyphs are reported.
 */
#include "ui/text.h"

#include <algorithm>

#include "ui/constraints.h"

namespace tallowin::ui {

float TextEngine::measure(std::string_view text, const TextStyle& style) const {
  return layout(text, style, kUnbounded).size.width;
}

std::vector<TextEngine::ShownGlyph> TextEngine::shownGlyphs(const TextLayout&) const {
  return {};
}

}  // namespace tallowin::ui
