/*
 * Takes a tooltip from the wait through showing to hiding. arm starts a timer for the hovered
 * control, the timer marks the tooltip as shown and asks for a repaint, and paint places and draws
 * it in that frame. hide must come before a new arm, since arm replaces the stored cancel function
 * without calling it. The control is remembered by id and looked up again in the current tree.
 */
#include "ui/tooltips.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tallowin::ui {

Tooltips::Tooltips(const InteractionState& interaction, Window window)
    : interaction_(interaction), window_(std::move(window)) {}

// The timer's callback holds this object, so a wait still running must be cancelled before the
// object goes.
Tooltips::~Tooltips() {
  if (cancelTimer_) {
    cancelTimer_();
  }
}

void Tooltips::arm() {
  const Widget* tree = window_.tree();
  const Widget* target = tree ? findWidget(*tree, interaction_.hoveredInteractive) : nullptr;
  if (!target || target->tooltip().empty() || !startTimer_ || !interaction_.pressed.empty()) {
    return;
  }
  anchorId_ = target->id();
  cancelTimer_ = startTimer_(kDelay, [this] {
    // The timer has fired, so hide and the destructor have nothing left to cancel.
    cancelTimer_ = nullptr;
    if (interaction_.hoveredInteractive != anchorId_ || !interaction_.pressed.empty()) {
      return;
    }
    shown_ = true;
    const Widget* tree = window_.tree();
    if (const std::optional<Rect> anchor = tree ? widgetBounds(*tree, anchorId_) : std::nullopt) {
      // The tooltip's own box is known once it is laid out; its neighbourhood is generous.
      window_.repaint(anchor->inflated(160));
    } else {
      window_.redraw();
    }
  });
}

void Tooltips::hide() {
  if (cancelTimer_) {
    std::exchange(cancelTimer_, nullptr)();
  }
  anchorId_.clear();
  if (shown_) {
    shown_ = false;
    window_.repaint(shownBounds_);
  }
}

// Example: a 40 by 12 label at the anchor {10, 70, 20, 20} in a 200 by 100 view needs a 56 by 20
// box. Centring gives x = -8, moved to 4; below would end at 114, past 96, so y becomes 46.
Rect Tooltips::place(const Rect& anchor, Size label, Size view) {
  const float width = label.width + 16;
  const float height = label.height + 8;
  float x = anchor.x + (anchor.width - width) / 2;
  x = std::clamp(x, 4.0f, std::max(4.0f, view.width - width - 4));
  float y = anchor.bottom() + 4;
  if (y + height > view.height - 4) {
    y = anchor.y - 4 - height;
  }
  return {x, y, width, height};
}

void Tooltips::paint(FrameContext& context, Canvas& canvas, Size view) {
  shownText_.clear();
  if (!shown_) {
    return;
  }
  const Widget* tree = window_.tree();
  const Widget* target = tree ? findWidget(*tree, anchorId_) : nullptr;
  const std::optional<Rect> anchor = tree ? widgetBounds(*tree, anchorId_) : std::nullopt;
  // The control left the tree while its tooltip was showing, so the tooltip ends with it.
  if (!target || !anchor) {
    shown_ = false;
    return;
  }
  const Theme& theme = context.theme;
  TextStyle style;
  style.size = context.px(theme.labelMedium);
  style.color = theme.colors.inverseOnSurface;
  style.lineHeight = 1.3f;
  shownText_ = target->tooltip();
  // The label: laid out on one line, then drawn inside the box.
  const TextLayout label = context.text.layout(shownText_, style, kUnbounded, 1);
  shownBounds_ =
      place(*anchor, {label.size.width / context.scale, label.size.height / context.scale}, view);
  const Rect box = context.px(shownBounds_);
  canvas.fillRoundedRect(box, context.px(4), theme.colors.inverseSurface);
  context.text.draw(canvas, label,
                    {std::round(box.x + context.px(8)), std::round(box.y + context.px(4))}, style);
}

}  // namespace tallowin::ui
