/*
 * Builds list entries out of smaller widgets: a row with a stretching text part in the middle,
 * inside padding. The general entry leaves input to the widgets placed in it, while the switch
 * entry takes input itself and paints its own hover and focus feedback around its children.
 */
#include "ui/list_entry.h"

#include "ui/controls.h"
#include "ui/surface.h"

namespace tallowin::ui {

WidgetPtr ListEntry::build(const FrameContext& context) {
  const Theme& theme = context.theme;
  TextStyle title;
  title.size = theme.bodyLarge;
  title.weight = FontWeight::Medium;
  title.color = theme.colors.onSurface;
  TextStyle subtitle;
  subtitle.size = theme.bodyMedium;
  subtitle.color = theme.colors.onSurfaceVariant;
  subtitle.lineHeight = 1.35f;

  FlexOptions column;
  column.axis = Axis::Vertical;
  column.crossAlignment = CrossAxisAlignment::Stretch;
  column.mainAlignment = MainAxisAlignment::Center;
  column.spacing = 2;
  std::vector<WidgetPtr> lines{make<Text>(title_, title, 1)};
  // A ready-made subtitle widget takes precedence over text, and an empty text adds no line, which
  // leaves the title centred alone.
  if (subtitleWidget_) {
    lines.push_back(subtitleWidget_);
  } else if (!subtitle_.empty()) {
    lines.push_back(make<Text>(subtitle_, subtitle, subtitleLines_));
  }

  FlexOptions row;
  row.spacing = 16;
  std::vector<WidgetPtr> children;
  if (leading_) {
    children.push_back(leading_);
  }
  // Expanded gives the text the width left over, which keeps the trailing widget at the far end.
  children.push_back(make<Expanded>(make<Flex>(column, std::move(lines))));
  if (trailing_) {
    children.push_back(trailing_);
  }
  return make<Padding>(EdgeInsets{16, 8, 12, 8}, make<Flex>(row, std::move(children)));
}

WidgetPtr SwitchListEntry::build(const FrameContext& context) {
  TextStyle title;
  title.size = context.theme.bodyLarge;
  title.color = context.theme.colors.onSurface;
  FlexOptions row;
  row.spacing = 16;
  // The switch only shows the value: the entry takes the input.
  return make<SizedBox>(
      kUnbounded, 56,
      make<Padding>(
          EdgeInsets::symmetric(16, 0),
          make<Flex>(row, std::vector<WidgetPtr>{make<Expanded>(make<Text>(title_, title, 1)),
                                                 make<Switch>(on_)})));
}

// The order matters: the state layer goes beneath the children, and the ring is painted last so
// that they can't cover it.
void SwitchListEntry::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  const Rect box = context.px(Rect{origin.x, origin.y, size_.width, size_.height});
  const float radius = context.px(context.theme.cornerMedium);
  if (const float layer = stateLayerOpacity(context, *this); layer > 0) {
    canvas.fillRoundedRect(box, radius, context.theme.colors.onSurface.withOpacity(layer));
  }
  Composite::paint(context, canvas, origin);
  if (focusRingShown(context, *this)) {
    paintFocusRing(context, canvas, box, radius);
  }
}

// Only reports the opposite value; on_ stays as it is, so the switch shows the change once the
// entry is created again with the new value.
void SwitchListEntry::activate() {
  if (onChanged_) {
    onChanged_(!on_);
  }
}

}  // namespace tallowin::ui
