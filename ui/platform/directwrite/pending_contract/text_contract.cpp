/*
 * Measures a text by laying it out with an infinite limit.
 */
#include "ui/text.h"

#include <cmath>

namespace tallowin::ui {

float TextEngine::measure(std::string_view text, const TextStyle& style) const {
  return layout(text, style, INFINITY, 0).size.width;
}

}  // namespace tallowin::ui
