/*
 * Sizes and draws four small controls. Each layout stores size_ in logical pixels and paint turns
 * it into device pixels with context.px, so layout has to run before paint; the chip also keeps
 * its measured label between the two. Switch and IconButton tint themselves by their interaction
 * state, draw a focus ring last and pass an activation on to their callback, if there is one.
 */
#include "ui/controls.h"

#include <algorithm>
#include <cmath>

#include "ui/surface.h"

namespace tallowin::ui {
// Switch: a 52 x 32 track in a 48-high touch area.
Size Switch::layout(FrameContext&, const BoxConstraints& constraints) {
  size_ = constraints.constrain({52, 32});
  return size_;
}

void Switch::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  const ColorScheme& c = context.theme.colors;
  // Centred in whatever height the constraints gave: at 48 high the track starts (48 - 32) / 2 = 8
  // down.
  const Rect track = context.px(Rect{origin.x, origin.y + (size_.height - 32) / 2, 52, 32});
  const float radius = track.height / 2;
  if (on_) {
    canvas.fillRoundedRect(track, radius, c.primary);
  } else {
    canvas.fillRoundedRect(track, radius, c.surfaceContainerHigh);
    canvas.strokeRoundedRect(track, radius, context.px(2), c.outline);
  }
  // The handle: large and light at the end when on, small and dark at the start when off.
  const float handleRadius = context.px(on_ ? 12 : 8);
  // Half a track height in from either end, which centres the handle in the rounded cap: 16 from
  // the left when off, 36 when on.
  const Point center{on_ ? track.right() - track.height / 2 : track.x + track.height / 2,
                     track.y + track.height / 2};
  const float layer = stateLayerOpacity(context, *this);
  if (layer > 0) {
    // Drawn before the handle so that it forms a halo around it; its radius of 20 passes the
    // track's 16.
    canvas.fillCircle(center, context.px(20), (on_ ? c.primary : c.onSurface).withOpacity(layer));
  }
  canvas.fillCircle(center, handleRadius, on_ ? c.onPrimary : c.outline);
  if (focusRingShown(context, *this)) {
    paintFocusRing(context, canvas, track, radius);
  }
}

Semantics Switch::semantics() const {
  // Reports nothing, leaving the control around it to speak for both.
  if (displayOnly_) {
    return {};
  }
  return {Role::Switch, label_, interactive(), on_};
}

void Switch::activate() {
  if (onChanged_) {
    // on_ stays as it is: the owner receives the wanted value and shows it by building a new
    // switch.
    onChanged_(!on_);
  }
}

// IconButton: a 40 x 40 circle around a 24-pixel icon.
Size IconButton::layout(FrameContext&, const BoxConstraints& constraints) {
  size_ = constraints.constrain({40, 40});
  return size_;
}

void IconButton::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  const Rect box = context.px(Rect{origin.x, origin.y, size_.width, size_.height});
  const float layer = stateLayerOpacity(context, *this);
  if (layer > 0) {
    canvas.fillRoundedRect(box, box.height / 2, color_.withOpacity(layer));
  }
  const float icon = context.px(24);
  // Rounded to whole device pixels, as a fractional position would blur the icon.
  paintIcon(canvas, icon_,
            {std::round(box.x + (box.width - icon) / 2),
             std::round(box.y + (box.height - icon) / 2), icon, icon},
            interactive() ? color_ : context.theme.disabledContent(color_));
  if (focusRingShown(context, *this)) {
    paintFocusRing(context, canvas, box, box.height / 2);
  }
}

Semantics IconButton::semantics() const {
  return {Role::Button, label_, interactive(), std::nullopt};
}

void IconButton::activate() {
  if (onPressed_) {
    onPressed_();
  }
}

// Chip: 32 high, 12 of padding, an 8-pixel dot and the label.
TextStyle Chip::labelStyle(const FrameContext& context) const {
  TextStyle style;
  style.size = context.theme.labelLarge * context.scale;
  style.weight = FontWeight::Medium;
  style.lineHeight = 1.25f;
  style.color = context.theme.colors.onSurface;
  return style;
}

Size Chip::layout(FrameContext& context, const BoxConstraints& constraints) {
  labelLayout_ = context.text.layout(label_, labelStyle(context), kUnbounded, 1);
  // The label was measured in device pixels, so its width is divided by the scale: 75 at scale 1.5
  // gives 12 + 8 + 8 + 50 + 12 = 90.
  size_ = constraints.constrain(
      {std::ceil(12 + 8 + 8 + labelLayout_.size.width / context.scale + 12), 32});
  return size_;
}

void Chip::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  const ColorScheme& c = context.theme.colors;
  const Rect box = context.px(Rect{origin.x, origin.y, size_.width, size_.height});
  canvas.fillRoundedRect(box, context.px(8), c.surfaceContainerLow);
  canvas.strokeRoundedRect(box, context.px(8), std::max(1.0f, std::round(context.scale)),
                           c.outlineVariant);
  // 12 of padding plus the dot's radius of 4 puts its centre at 16; the label follows at 12 + 8 +
  // 8 = 28.
  canvas.fillCircle({box.x + context.px(16), box.y + box.height / 2}, context.px(4), dot_);
  context.text.draw(
      canvas, labelLayout_,
      {std::round(box.x + context.px(28)), box.y + (box.height - labelLayout_.size.height) / 2},
      labelStyle(context));
}

Semantics Chip::semantics() const {
  return {Role::Text, label_, true, std::nullopt};
}

Size Divider::layout(FrameContext&, const BoxConstraints& constraints) {
  // An unbounded width falls back to 0, as infinity is no usable size.
  size_ = constraints.constrain({constraints.hasBoundedWidth() ? constraints.maxWidth : 0, 1});
  return size_;
}

void Divider::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  // One device pixel at any scale, so the line stays crisp.
  const float y = std::round(context.px(origin.y + size_.height / 2) - 0.5f);
  canvas.fillRect({context.px(origin.x + indent_), y, context.px(size_.width - indent_), 1},
                  context.theme.colors.outlineVariant);
}

}  // namespace tallowin::ui
