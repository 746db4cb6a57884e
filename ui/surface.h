#pragma once

#include "ui/canvas.h"
#include "ui/widget.h"

namespace tallowin::ui {

// Drawing shared by the controls: state layers, the keyboard focus ring and raised surfaces.

// The opacity of a control's state layer: pressed, else hovered, else focused; 0 for none and
// for a control that is not interactive.
float stateLayerOpacity(const FrameContext& context, const Widget& widget);

// Whether the widget has the focus and the focus came from the keyboard.
bool focusRingShown(const FrameContext& context, const Widget& widget);

// A 2-pixel ring in the primary colour, 2 pixels outside `box` (device pixels) whose corners
// have `radius`.
void paintFocusRing(const FrameContext& context, Canvas& canvas, const Rect& box, float radius);

// A soft shadow under a raised surface: three widening layers, each `step` logical pixels wider,
// moved down by `drop`, the innermost darkest (`alphaStep` per layer). None in high contrast.
void paintShadow(const FrameContext& context, Canvas& canvas, const Rect& box, float radius,
                 float step, float drop, int alphaStep);

// In high contrast, where no shadow or tint sets a raised surface apart, an edge in the text
// colour around it; nothing otherwise. Painted after the surface's fill.
void paintHighContrastEdge(const FrameContext& context, Canvas& canvas, const Rect& box,
                           float radius);

}  // namespace tallowin::ui
