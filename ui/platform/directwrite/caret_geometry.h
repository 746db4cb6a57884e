#pragma once

#include <cstddef>
#include <vector>

#include "ui/platform/directwrite/glyph_renderer.h"

namespace tallowin::ui::directwrite {

// Carets from the glyph runs of one line as a layout drew them, for systems whose layouts
// cannot hit-test (Wine's HitTestPoint and HitTestTextPosition are not implemented). Positions
// are UTF-16 units of the layout's text; clusters are never split.

// Where the caret before `unit` stands: the leading edge of the cluster holding it in its
// run's direction, or the trailing edge of the one before it at the end of the line.
float caretX(const std::vector<DrawnGlyphRun>& line, std::size_t unit, float otherwise);

// The caret position nearest `x`: the near edge of the cluster under it.
std::size_t unitNearest(const std::vector<DrawnGlyphRun>& line, float x, std::size_t otherwise);

}  // namespace tallowin::ui::directwrite
