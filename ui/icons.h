#pragma once

#include "ui/canvas.h"
#include "ui/color.h"
#include "ui/geometry.h"

namespace tallowin::ui {

// The toolkit's icons, drawn as vector shapes on a 24-unit grid and scaled to their box: sharp at
// any display scale, with no font or image files.
enum class Icon {
  Gear,           // settings
  Plus,           // add
  DeleteOutline,  // remove, an outlined rubbish bin
  ArrowDropDown,  // opens a drop-down
};

// Draws `icon` filling the square `box` (in pixels) with `color`.
void paintIcon(Canvas& canvas, Icon icon, const Rect& box, Color color);

}  // namespace tallowin::ui
