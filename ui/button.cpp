/*
 * Sizes and paints a push button around a label measured once per layout. Layout must run before
 * paint, and at the same scale, because paint reuses the stored label layout in device pixels
 * while the widget's own size is logical. Both take their text style from one place, so the label
 * is drawn as it was measured.
 */
#include "ui/button.h"

#include <algorithm>
#include <cmath>

#include "ui/surface.h"

namespace tallowin::ui {
namespace {

constexpr float kHeight = 40;
constexpr float kIconSize = 18;
constexpr float kIconGap = 8;

}  // namespace

TextStyle Button::labelStyle(const FrameContext& context) const {
  const ColorScheme& c = context.theme.colors;
  TextStyle style;
  style.size = context.theme.labelLarge * context.scale;
  style.weight = FontWeight::Medium;
  style.lineHeight = 1.25f;
  style.color = kind_ == ButtonKind::Filled ? c.onPrimary : c.primary;
  // Overrides the colour of every kind; paint also uses it for the icon and the state layer.
  if (!interactive()) {
    style.color = context.theme.disabledContent(c.onSurface);
  }
  return style;
}

Size Button::layout(FrameContext& context, const BoxConstraints& constraints) {
  labelLayout_ = context.text.layout(label_, labelStyle(context), kUnbounded, 1);
  const float labelWidth = labelLayout_.size.width / context.scale;
  // The two paddings matter only as a sum, since paint centres the content. A filled button with
  // an icon and a label 50.3 wide needs 16 + 76.3 + 24 = 116.3, rounded up to 117 before the
  // constraints apply.
  const float start = kind_ == ButtonKind::Text ? 12 : (icon_ ? 16 : 24);
  const float end = kind_ == ButtonKind::Text ? 12 : 24;
  const float content = labelWidth + (icon_ ? kIconSize + kIconGap : 0);
  size_ = constraints.constrain({std::ceil(start + content + end), kHeight});
  return size_;
}

void Button::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  const Theme& theme = context.theme;
  const ColorScheme& c = theme.colors;
  const Rect box = context.px(Rect{origin.x, origin.y, size_.width, size_.height});
  const float radius = box.height / 2;
  const bool enabled = interactive();
  const TextStyle style = labelStyle(context);

  // Container.
  const float edge = std::max(1.0f, std::round(context.scale));
  if (kind_ == ButtonKind::Filled) {
    canvas.fillRoundedRect(box, radius, enabled ? c.primary : theme.disabledContainer());
    // Under high contrast a disabled filled button also gets an outline.
    if (theme.highContrast && !enabled) {
      canvas.strokeRoundedRect(box, radius, edge, theme.disabledEdge());
    }
  } else if (kind_ == ButtonKind::Outlined) {
    canvas.strokeRoundedRect(box, radius, edge, enabled ? c.outline : theme.disabledEdge());
  }

  // State layer: the content colour laid thinly over the container.
  if (const float opacity = stateLayerOpacity(context, *this); opacity > 0) {
    canvas.fillRoundedRect(box, radius, style.color.withOpacity(opacity));
  }
  // Drawn before the content, so neither the state layer nor the ring covers the icon and label.
  if (focusRingShown(context, *this)) {
    paintFocusRing(context, canvas, box, radius);
  }

  // Content: icon and label, centred together.
  const float iconSize = context.px(kIconSize);
  // The label's width is already in device pixels; only the icon's measures are converted.
  const float contentWidth =
      labelLayout_.size.width + (icon_ ? iconSize + context.px(kIconGap) : 0);
  float x = std::round(box.x + (box.width - contentWidth) / 2);
  if (icon_) {
    const float y = std::round(box.y + (box.height - iconSize) / 2);
    paintIcon(canvas, *icon_, {x, y, iconSize, iconSize}, style.color);
    x += iconSize + context.px(kIconGap);
  }
  const float y = box.y + (box.height - labelLayout_.size.height) / 2;
  context.text.draw(canvas, labelLayout_, {x, y}, style);
}

Semantics Button::semantics() const {
  // The last value is the checked state, which a button lacks.
  return {Role::Button, label_, interactive(), std::nullopt};
}

void Button::activate() {
  // Without a callback the button is disabled, and activating it does nothing.
  if (onPressed_) {
    onPressed_();
  }
}

}  // namespace tallowin::ui
