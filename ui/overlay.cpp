/*
 * Lays out and paints the layers shown above a screen: a pile of full-size layers, a barrier that
 * places one child over everything else, and a dialog card. Each layout fixes size_ and, for a
 * single child, childOffset_; painting reads both, so layout must run first. Sizes are logical
 * pixels until context.px converts them for the canvas.
 */
#include "ui/overlay.h"

#include <algorithm>

#include "ui/surface.h"

namespace tallowin::ui {

Size Stack::layout(FrameContext& context, const BoxConstraints& constraints) {
  size_ = constraints.biggest();
  for (const WidgetPtr& layer : layers_) {
    layer->layout(context, BoxConstraints::tight(size_));
  }
  return size_;
}

void Stack::forEachChild(const std::function<void(const Widget&, Point)>& visit) const {
  for (const WidgetPtr& layer : layers_) {
    visit(*layer, {0, 0});
  }
}

Size ModalBarrier::layout(FrameContext& context, const BoxConstraints& constraints) {
  size_ = constraints.biggest();
  // The child is laid out before it is placed, because its measured size decides whether it fits
  // below the anchor and how far it may go right.
  const Size child = child_ ? child_->layout(context, BoxConstraints::loose(size_)) : Size{};
  if (const auto& anchor = placement_.anchor) {
    // Below the anchor when it fits, else above it; kept inside the view sideways.
    const float below = anchor->bottom() + 4;
    // With a view 600 high, an anchor from 560 to 590 and a child 200 high, below is 594 and 794
    // overflows, so y becomes 560 - 4 - 200 = 356. The floor of 0 keeps the child's top in view
    // when neither side has room.
    const float y =
        below + child.height <= size_.height ? below : std::max(0.0f, anchor->y - 4 - child.height);
    // The inner max keeps the upper bound from falling under 0 for a child wider than the view;
    // std::clamp is undefined when its bounds cross.
    const float x = std::clamp(anchor->x, 0.0f, std::max(0.0f, size_.width - child.width));
    childOffset_ = {x, y};
  } else {
    childOffset_ = Alignment::center().offset(size_, child);
  }
  return size_;
}

void ModalBarrier::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  // The scrim goes down before Widget::paint, so it darkens what lies beneath the barrier and not
  // the child.
  if (placement_.dim) {
    canvas.fillRect(context.px(Rect{origin.x, origin.y, size_.width, size_.height}),
                    context.theme.colors.scrim.withOpacity(0.32f));
  }
  Widget::paint(context, canvas, origin);
}

void ModalBarrier::activate() {
  if (onDismiss_) {
    onDismiss_();
  }
}

namespace {

constexpr float kDialogMinWidth = 280;
constexpr float kDialogMaxWidth = 560;

WidgetPtr dialogBody(const Theme& theme, const std::string& title, WidgetPtr content,
                     std::vector<WidgetPtr> actions) {
  TextStyle titleStyle;
  titleStyle.size = 24;
  titleStyle.color = theme.colors.onSurface;
  FlexOptions column;
  column.axis = Axis::Vertical;
  column.crossAlignment = CrossAxisAlignment::Stretch;
  column.mainSize = MainAxisSize::Min;
  FlexOptions actionRow;
  actionRow.mainAlignment = MainAxisAlignment::End;
  actionRow.spacing = 8;
  return make<Padding>(
      EdgeInsets{24, 24, 24, 20},
      make<Flex>(column,
                 std::vector<WidgetPtr>{make<Text>(title, titleStyle, 2), make<SizedBox>(-1, 16),
                                        std::move(content), make<SizedBox>(-1, 24),
                                        make<Flex>(actionRow, std::move(actions))}));
}

}  // namespace

// The base class is initialised before title_, so dialogBody reads the title while it is still
// whole; only then is it moved into the member that semantics reports.
DialogCard::DialogCard(const Theme& theme, std::string title, WidgetPtr content,
                       std::vector<WidgetPtr> actions)
    : SingleChildWidget(dialogBody(theme, title, std::move(content), std::move(actions))),
      title_(std::move(title)) {}

Size DialogCard::layout(FrameContext& context, const BoxConstraints& constraints) {
  // The 48 leaves 24 on either side of a centred card: 400 available gives at most 352, and 1000
  // is capped at 560.
  const float maxWidth = std::clamp(constraints.maxWidth - 48, kDialogMinWidth, kDialogMaxWidth);
  const BoxConstraints inner{std::min(kDialogMinWidth, maxWidth), maxWidth, 0,
                             std::max(0.0f, constraints.maxHeight - 48)};
  size_ = child_->layout(context, inner);
  childOffset_ = {};
  return size_;
}

void DialogCard::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  const Rect box = context.px(Rect{origin.x, origin.y, size_.width, size_.height});
  const float radius = context.px(28);
  // Shadow, fill, edge and content are painted in this order, each over the one before.
  paintShadow(context, canvas, box, radius, 2, 2, 6);
  canvas.fillRoundedRect(box, radius, context.theme.colors.surfaceContainerHigh);
  paintHighContrastEdge(context, canvas, box, radius);
  Widget::paint(context, canvas, origin);
}

Semantics DialogCard::semantics() const {
  return {Role::Dialog, title_, true, std::nullopt};
}

}  // namespace tallowin::ui
