#pragma once

#include <cstddef>

#include "ui/platform/native/shaping.h"
#include "ui/text.h"

namespace tallowin::ui::native {

// Caret positions on one shaped line, by clusters: a caret stands before a cluster on its
// leading edge (the left of a left-to-right cluster, the right of a right-to-left one).

// The byte offset of the caret position nearest `x` (from the line's start).
std::size_t offsetAt(const TextLine& line, const ShapedLine& shaped, float x);
// Where on the line the caret before `offset` stands (from the line's start).
float caretX(const TextLine& line, const ShapedLine& shaped, std::size_t offset);

}  // namespace tallowin::ui::native
