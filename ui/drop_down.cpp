/*
 * Draws a field showing the chosen label and opens its list as a modal menu. layout stores the Ui
 * pointer that activate later needs, and activate hands showModal a builder holding copies of the
 * labels, the selection and the callback. The builder makes a MenuPanel around a padded column of
 * MenuItems; choosing one closes the modal and then calls onSelected with its index. Nothing here
 * changes selected_, so the owner has to build the field anew to show the new choice.
 */
#include "ui/drop_down.h"

#include <algorithm>
#include <cmath>

#include "ui/icons.h"
#include "ui/surface.h"
#include "ui/ui.h"

namespace tallowin::ui {
namespace {

constexpr float kFieldHeight = 48;
constexpr float kItemHeight = 44;

// The menu's panel: a raised surface holding the items in a column, as wide as its field.
class MenuPanel final : public SingleChildWidget {
 public:
  MenuPanel(WidgetPtr items, float width) : SingleChildWidget(std::move(items)), width_(width) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override {
    // Tight in width, so the items span the field, while the height is free up to the limit.
    size_ = child_->layout(context, BoxConstraints{width_, width_, 0, constraints.maxHeight});
    childOffset_ = {};
    return size_;
  }
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override {
    const Rect box = context.px(Rect{origin.x, origin.y, size_.width, size_.height});
    const float radius = context.px(4);
    paintShadow(context, canvas, box, radius, 1.5f, 1, 7);
    canvas.fillRoundedRect(box, radius, context.theme.colors.surfaceContainer);
    paintHighContrastEdge(context, canvas, box, radius);
    // Comes last so that what the base class paints lands on top of the panel.
    Widget::paint(context, canvas, origin);
  }
  // Clicks between items stay on the menu.
  bool interactive() const override { return true; }
  // Taking clicks must not make the panel itself a stop for keyboard focus.
  bool focusable() const override { return false; }

 private:
  float width_;
};

}  // namespace

TextStyle DropDown::style(const FrameContext& context) const {
  TextStyle style;
  style.size = context.theme.bodyLarge * context.scale;
  style.lineHeight = 1.25f;
  style.color = context.theme.colors.onSurface;
  return style;
}

Size DropDown::layout(FrameContext& context, const BoxConstraints& constraints) {
  // activate gets no context, so the pointer is kept here; until the first layout it is null and
  // activate does nothing.
  ui_ = context.ui;
  // An index past the end of the list shows as empty, the same as no selection.
  const std::string value = selected_ && *selected_ < labels_.size() ? labels_[*selected_] : "";
  // 56 covers the 16 before the text, the 24 of the icon, the 12 after it and a gap of 4: a field
  // of 200 leaves 144 for the label.
  valueLayout_ =
      context.text.layout(value, style(context), context.px(std::max(0.0f, width_ - 56)), 1);
  size_ = constraints.constrain({width_, kFieldHeight});
  return size_;
}

void DropDown::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  const ColorScheme& c = context.theme.colors;
  const Rect box = context.px(Rect{origin.x, origin.y, size_.width, size_.height});
  const InteractionState* state = context.interaction;
  const bool focused = state && state->isFocused(id());
  const bool hovered = state && state->isHovered(id());
  const float border = context.px(focused ? 2 : 1);
  if (hovered) {
    canvas.fillRoundedRect(box, context.px(4), c.onSurface.withOpacity(context.theme.hoverOpacity));
  }
  // Rounding gives the border a whole number of pixels, and the minimum of 1 keeps it visible at
  // small scales.
  canvas.strokeRoundedRect(box, context.px(4), std::max(1.0f, std::round(border)),
                           focused ? c.primary : c.outline);
  context.text.draw(
      canvas, valueLayout_,
      {std::round(box.x + context.px(16)), box.y + (box.height - valueLayout_.size.height) / 2},
      style(context));
  const float icon = context.px(24);
  paintIcon(canvas, Icon::ArrowDropDown,
            {std::round(box.right() - context.px(12) - icon),
             std::round(box.y + (box.height - icon) / 2), icon, icon},
            c.onSurfaceVariant);
}

Semantics DropDown::semantics() const {
  const std::string value = selected_ && *selected_ < labels_.size() ? labels_[*selected_] : "";
  return {Role::ComboBox, value, interactive(), std::nullopt};
}

void DropDown::activate() {
  if (!ui_ || !onSelected_) {
    return;
  }
  Ui* ui = ui_;
  // Where the field is on the screen: the menu opens below it.
  const Rect field = ui->boundsOf(id()).value_or(Rect{0, 0, size_.width, size_.height});
  // The menu's widgets are built from copies: the field itself is gone by the next frame.
  ui->showModal(
      [ui, labels = labels_, selected = selected_, onSelected = onSelected_, width = field.width] {
        FlexOptions column;
        column.axis = Axis::Vertical;
        column.crossAlignment = CrossAxisAlignment::Stretch;
        // Only as tall as its entries: three make 3 x 44 plus 2 x 8 of padding, 148 in all.
        column.mainSize = MainAxisSize::Min;
        std::vector<WidgetPtr> items;
        for (std::size_t i = 0; i < labels.size(); ++i) {
          // An empty selection equals no index, so then no entry is marked.
          items.push_back(make<MenuItem>(labels[i], selected == i, [ui, onSelected, i] {
            ui->closeModal();
            onSelected(i);
          }));
        }
        return make<MenuPanel>(
            make<Padding>(EdgeInsets::symmetric(0, 8), make<Flex>(column, std::move(items))),
            width);
      },
      {}, ModalPlacement{false, field, id()});
}

Size MenuItem::layout(FrameContext& context, const BoxConstraints& constraints) {
  TextStyle style;
  style.size = context.theme.bodyLarge * context.scale;
  style.lineHeight = 1.25f;
  // The size and line height must match those in paint, which draws this stored layout.
  labelLayout_ = context.text.layout(label_, style, kUnbounded, 1);
  size_ = constraints.constrain({labelLayout_.size.width / context.scale + 32, kItemHeight});
  return size_;
}

void MenuItem::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  const ColorScheme& c = context.theme.colors;
  const Rect box = context.px(Rect{origin.x, origin.y, size_.width, size_.height});
  const InteractionState* state = context.interaction;
  if (selected_) {
    canvas.fillRect(box, c.secondaryContainer);
  }
  // Hover shows regardless, keyboard focus only while focusVisible is set. state may be null, and
  // then there is no highlight.
  if (state && (state->isHovered(id()) || (state->isFocused(id()) && state->focusVisible))) {
    canvas.fillRect(box,
                    c.onSurface.withOpacity(state->isPressed(id()) ? context.theme.pressedOpacity
                                                                   : context.theme.hoverOpacity));
  }
  TextStyle style;
  style.size = context.theme.bodyLarge * context.scale;
  style.lineHeight = 1.25f;
  style.color = selected_ ? c.onSecondaryContainer : c.onSurface;
  context.text.draw(
      canvas, labelLayout_,
      {std::round(box.x + context.px(16)), box.y + (box.height - labelLayout_.size.height) / 2},
      style);
}

Semantics MenuItem::semantics() const {
  return {Role::MenuItem, label_, true, selected_};
}

void MenuItem::activate() {
  if (onChosen_) {
    onChosen_();
  }
}

}  // namespace tallowin::ui
