/*
 * Chooses the tint for a control's interaction state and paints what surrounds its box. The
 * theme's high-contrast flag decides between the two ways of setting a surface apart: paintShadow
 * draws only without it, paintHighContrastEdge only with it.
 */
#include "ui/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tallowin::ui {

float stateLayerOpacity(const FrameContext& context, const Widget& widget) {
  const InteractionState* state = context.interaction;
  if (!state || !widget.interactive()) {
    return 0;
  }
  if (state->isPressed(widget.id())) {
    return context.theme.pressedOpacity;
  }
  if (state->isHovered(widget.id())) {
    return context.theme.hoverOpacity;
  }
  // Focus tints only for the keyboard; a click's focus shows nothing.
  if (state->isFocused(widget.id()) && state->focusVisible) {
    return context.theme.focusOpacity;
  }
  return 0;
}

bool focusRingShown(const FrameContext& context, const Widget& widget) {
  return context.interaction && context.interaction->focusVisible &&
         context.interaction->isFocused(widget.id());
}

void paintFocusRing(const FrameContext& context, Canvas& canvas, const Rect& box, float radius) {
  const float width = context.px(2);
  // The stroke's band lies inside the outline it is given, so the outline moves out by the gap
  // plus the width: at scale 1 the ring runs from 4 to 2 pixels outside the box.
  const float outset = context.px(2) + width;
  canvas.strokeRoundedRect(box.inflated(outset), radius + outset, width,
                           context.theme.colors.primary);
}

void paintShadow(const FrameContext& context, Canvas& canvas, const Rect& box, float radius,
                 float step, float drop, int alphaStep) {
  if (context.theme.highContrast) {
    return;
  }
  // Goes from widest to innermost: an alphaStep of 10 gives alphas 10, 20 and 30. The cast to a
  // byte wraps past 255, so alphaStep must stay at or below 85.
  for (int i = 3; i >= 1; --i) {
    const float spread = context.px(step * static_cast<float>(i));
    canvas.fillRoundedRect(box.translated(0, context.px(drop)).inflated(spread), radius + spread,
                           Color{0, 0, 0, static_cast<std::uint8_t>(alphaStep * (4 - i))});
  }
}

void paintHighContrastEdge(const FrameContext& context, Canvas& canvas, const Rect& box,
                           float radius) {
  if (context.theme.highContrast) {
    // Rounding gives a line of whole device pixels: scale 1.25 gives 1 and 1.5 gives 2.
    canvas.strokeRoundedRect(box, radius, std::max(1.0f, std::round(context.scale)),
                             context.theme.colors.outline);
  }
}

}  // namespace tallowin::ui
