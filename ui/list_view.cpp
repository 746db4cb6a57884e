#include "ui/list_view.h"

#include <algorithm>
#include <cmath>

namespace tallowin::ui {

namespace {
constexpr float kDivider = 1;  // logical pixels between neighbours
}

Size ListView::layout(FrameContext& context, const BoxConstraints& constraints) {
  const float width = constraints.hasBoundedWidth() ? constraints.maxWidth : 0;
  const float stride = entryHeight_ + kDivider;
  const float content = count_ == 0 ? 0 : count_ * stride - kDivider;
  const float height = constraints.hasBoundedHeight() ? constraints.maxHeight : content;
  size_ = constraints.constrain({width, height});
  maxOffset_ = std::max(0.0f, content - size_.height);

  float offset = 0;
  if (context.scrollOffsets) {
    float& stored = (*context.scrollOffsets)[key_];
    stored = std::clamp(stored, 0.0f, maxOffset_);  // the list may have shrunk
    offset = stored;
  }
  offset_ = offset;

  entries_.clear();
  dividers_.clear();
  if (count_ == 0 || stride <= 0) {
    return size_;
  }
  const auto first = static_cast<std::size_t>(std::floor(offset / stride));
  const auto last =
      std::min(count_, static_cast<std::size_t>(std::ceil((offset + size_.height) / stride)) + 1);
  const BoxConstraints entry = BoxConstraints::tight({size_.width, entryHeight_});
  for (std::size_t i = first; i < last; ++i) {
    const float y = static_cast<float>(i) * stride - offset;
    WidgetPtr widget = builder_(i);
    // An entry is known by its place in the whole list (unless its builder named it), so it keeps
    // its identity, and with it its focus, while the list scrolls.
    if (widget->key.empty()) {
      widget->key = std::to_string(i);
    }
    widget->layout(context, entry);
    entries_.push_back({std::move(widget), y});
    if (i + 1 < count_) {
      dividers_.push_back(y + entryHeight_);
    }
  }
  return size_;
}

void ListView::forEachChild(const std::function<void(const Widget&, Point)>& visit) const {
  for (const Entry& entry : entries_) {
    visit(*entry.widget, {0, entry.y});
  }
}

void ListView::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  canvas.save();
  canvas.clipRect(context.px(Rect{origin.x, origin.y, size_.width, size_.height}));
  for (const Entry& entry : entries_) {
    entry.widget->paint(context, canvas, {origin.x, origin.y + entry.y});
  }
  const Color line = context.theme.colors.outlineVariant;
  for (float y : dividers_) {
    const float device = std::round(context.px(origin.y + y + kDivider / 2) - 0.5f);
    canvas.fillRect({context.px(origin.x), device, context.px(size_.width), 1}, line);
  }
  canvas.restore();
}

}  // namespace tallowin::ui
