#include "ui/scaffold.h"

#include "ui/controls.h"

namespace tallowin::ui {

Size AppRoot::layout(FrameContext& context, const BoxConstraints& constraints) {
  const Size biggest = constraints.biggest();
  childOffset_ = {0, 0};
  if (child_) {
    child_->layout(context, BoxConstraints::tight(biggest));
  }
  size_ = biggest;
  return size_;
}

WidgetPtr HeaderBar::build(const FrameContext& context) {
  const Theme& theme = context.theme;
  TextStyle title;
  title.size = theme.titleLarge;
  title.color = theme.colors.onSurface;
  FlexOptions row;
  row.spacing = 8;
  std::vector<WidgetPtr> children{make<Expanded>(make<Text>(title_, title, 1))};
  children.insert(children.end(), actions_.begin(), actions_.end());
  // 64 logical pixels high, as a desktop header bar is; the title starts at the content margin.
  return make<DecoratedBox>(
      BoxDecoration{theme.colors.surfaceContainer},
      make<SizedBox>(kUnbounded, 64,
                     make<Padding>(EdgeInsets{24, 0, 12, 0}, make<Flex>(row, children))));
}

WidgetPtr Screen::build(const FrameContext& context) {
  FlexOptions column;
  column.axis = Axis::Vertical;
  column.crossAlignment = CrossAxisAlignment::Stretch;
  std::vector<WidgetPtr> children{make<HeaderBar>(title_, actions_)};
  // In high contrast the header bar's tint is gone: a line sets it apart from the page.
  if (context.theme.highContrast) {
    children.push_back(make<Divider>());
  }
  children.push_back(make<Expanded>(body_));
  return make<DecoratedBox>(BoxDecoration{context.theme.colors.surface},
                            make<Flex>(column, std::move(children)));
}

}  // namespace tallowin::ui
