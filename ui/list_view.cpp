/*
 * Shows a long list by building only the entries near the visible range, with a scrollbar when the
 * content is taller than the view. The scroll offset lives in a map shared through the context,
 * under the list's key, so it survives the widgets being rebuilt. ListView's layout clamps that
 * offset, then lays out the scrollbar and entries from it; a press or drag on the scrollbar writes
 * a new offset and requests a redraw, which brings the change into the next layout.
 */
#include "ui/list_view.h"

#include <algorithm>
#include <cmath>

#include "ui/ui.h"

namespace tallowin::ui {

namespace {
constexpr float kDivider = 1;         // logical pixels between neighbours
constexpr float kThumbWidth = 6;      // the thumb inside the scrollbar's width
constexpr float kShortestThumb = 24;  // however long the list
// Where a press on the thumb took it, kept beside the offset while the thumb is dragged.
std::string grabKey(const std::string& key) {
  // The separator and suffix give the grab position its own slot in the same map, apart from the
  // offset under the plain key.
  return key +
         "\x1f"
         "grab";
}
}  // namespace

Size ScrollBar::layout(FrameContext& context, const BoxConstraints& constraints) {
  // Press and drag receive no context, so the map and the window interface are remembered from
  // layout.
  offsets_ = context.scrollOffsets;
  ui_ = context.ui;
  size_ = constraints.constrain({kWidth, constraints.maxHeight});
  const float track = size_.height;
  // The thumb takes the view's share of the track: 200 of 1000 on a track of 200 gives 40. The
  // lower bound is cut to the track because std::clamp needs its low limit not to exceed the high
  // one.
  thumbLength_ = content_ > 0
                     ? std::clamp(track * view_ / content_, std::min(kShortestThumb, track), track)
                     : track;
  const float offset = offsets_ ? (*offsets_)[key_] : 0;
  // The thumb moves over the track less its own length: halfway through the content, a 40 long
  // thumb on a track of 200 starts at 80.
  thumbTop_ = maxOffset() > 0 ? (track - thumbLength_) * offset / maxOffset() : 0;
  return size_;
}

void ScrollBar::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  const Color& base = context.theme.colors.onSurfaceVariant;
  const bool active = context.interaction && (context.interaction->isHovered(id()) ||
                                              context.interaction->isPressed(id()));
  const Color thumb = base.withOpacity(active ? 0.75f : 0.45f);
  const Rect box = context.px(
      Rect{origin.x + (kWidth - kThumbWidth) / 2, origin.y + thumbTop_, kThumbWidth, thumbLength_});
  canvas.fillRoundedRect(box, context.px(kThumbWidth / 2), thumb);
}

void ScrollBar::scrollTo(float offset) {
  if (!offsets_) {
    return;
  }
  (*offsets_)[key_] = std::clamp(offset, 0.0f, std::max(0.0f, maxOffset()));
  if (ui_) {
    ui_->requestRedraw();
  }
}

void ScrollBar::press(Point local) {
  if (!offsets_) {
    return;
  }
  const float offset = (*offsets_)[key_];
  // Remembers how far below the thumb's top it was taken, so a drag keeps that point under the
  // pointer instead of jumping.
  if (local.y >= thumbTop_ && local.y <= thumbTop_ + thumbLength_) {
    (*offsets_)[grabKey(key_)] = local.y - thumbTop_;
    return;
  }
  // A press on the track pages toward it, as far as one view less a little overlap.
  (*offsets_)[grabKey(key_)] = -1;
  // A view of 200 pages by 180. The -1 stored above makes later drag calls of this press do
  // nothing.
  const float page = std::max(view_ * 0.9f, 1.0f);
  scrollTo(local.y < thumbTop_ ? offset - page : offset + page);
}

void ScrollBar::drag(Point local) {
  if (!offsets_) {
    return;
  }
  const float grab = (*offsets_)[grabKey(key_)];
  const float travel = size_.height - thumbLength_;
  if (grab < 0 || travel <= 0) {
    return;
  }
  // The inverse of the thumb position in layout: grabbed at 10 and dragged to 90 with a travel of
  // 160, the offset is half the maximum.
  scrollTo((local.y - grab) / travel * maxOffset());
}

float ListView::stride() const {
  return entryHeight_ + kDivider;
}

Size ListView::layout(FrameContext& context, const BoxConstraints& constraints) {
  const float width = constraints.hasBoundedWidth() ? constraints.maxWidth : 0;
  // There is no divider after the last entry: 10 entries of 56 take 10 * 57 - 1 = 569.
  const float content = count_ == 0 ? 0 : count_ * stride() - kDivider;
  const float height = constraints.hasBoundedHeight() ? constraints.maxHeight : content;
  size_ = constraints.constrain({width, height});
  maxOffset_ = std::max(0.0f, content - size_.height);

  offset_ = 0;
  if (context.scrollOffsets) {
    float& stored = (*context.scrollOffsets)[key_];
    stored = std::clamp(stored, 0.0f, maxOffset_);  // the list may have shrunk
    offset_ = stored;
  }

  // The scrollbar takes room only while there is something to scroll.
  scrollBar_.reset();
  contentWidth_ = size_.width;
  // The clamped offset must already be stored here, since the scrollbar's layout reads it from the
  // map. The width test keeps room for the entries beside the bar.
  if (maxOffset_ > 0 && size_.width > ScrollBar::kWidth) {
    scrollBar_ = std::make_shared<ScrollBar>(key_, content, size_.height);
    scrollBar_->key = "scrollbar";
    scrollBar_->layout(context, BoxConstraints::tight({ScrollBar::kWidth, size_.height}));
    contentWidth_ = size_.width - ScrollBar::kWidth;
  }

  entries_.clear();
  dividers_.clear();
  // Also guards the divisions by the stride below.
  if (count_ == 0 || stride() <= 0) {
    return size_;
  }
  // Builds one entry beyond each side of the visible range where there is one. With a stride of
  // 57, offset 120 and height 200, that is entries 1 to 6. Keyboard moves can thus find a
  // neighbour already built.
  const auto firstInView = static_cast<std::size_t>(std::floor(offset_ / stride()));
  const std::size_t first = firstInView > 0 ? firstInView - 1 : 0;
  const auto last = std::min(
      count_, static_cast<std::size_t>(std::ceil((offset_ + size_.height) / stride())) + 1);
  const BoxConstraints entry = BoxConstraints::tight({contentWidth_, entryHeight_});
  for (std::size_t i = first; i < last; ++i) {
    const float y = static_cast<float>(i) * stride() - offset_;
    WidgetPtr widget = builder_(i);
    // An entry is known by its place in the whole list (unless its builder named it), so it keeps
    // its identity, and with it its focus, while the list scrolls.
    if (widget->key.empty()) {
      widget->key = std::to_string(i);
    }
    widget->layout(context, entry);
    entries_.push_back({std::move(widget), i, y});
    if (i + 1 < count_) {
      dividers_.push_back(y + entryHeight_);
    }
  }
  return size_;
}

// Null means the entry is not built at present, though the index may be valid; FocusNavigation's
// settle uses this to tell a scrolled-out entry from a replaced one.
const Widget* ListView::entryAt(std::size_t index) const {
  for (const Entry& entry : entries_) {
    if (entry.index == index) {
      return entry.widget.get();
    }
  }
  return nullptr;
}

std::optional<std::size_t> ListView::indexOf(const Widget& widget) const {
  for (const Entry& entry : entries_) {
    // Compares addresses, so only a direct entry of the current layout matches; the scrollbar and
    // widgets nested in entries give no index.
    if (entry.widget.get() == &widget) {
      return entry.index;
    }
  }
  return std::nullopt;
}

void ListView::forEachChild(const std::function<void(const Widget&, Point)>& visit) const {
  // Entries come in list order and before the scrollbar, and that order also decides the focus
  // order.
  for (const Entry& entry : entries_) {
    visit(*entry.widget, {0, entry.y});
  }
  if (scrollBar_) {
    visit(*scrollBar_, {contentWidth_, 0});
  }
}

void ListView::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  canvas.save();
  // The extra entries and partly visible ones reach past the view, so they are clipped to it.
  canvas.clipRect(context.px(Rect{origin.x, origin.y, size_.width, size_.height}));
  for (const Entry& entry : entries_) {
    entry.widget->paint(context, canvas, {origin.x, origin.y + entry.y});
  }
  const Color line = context.theme.colors.outlineVariant;
  for (float y : dividers_) {
    // Snaps the line to one whole device pixel around the divider's centre, so it stays sharp: at
    // a scale of 1.5 with the origin at 0, a divider at 56 gives 84.75 - 0.5, rounded to 84.
    const float device = std::round(context.px(origin.y + y + kDivider / 2) - 0.5f);
    canvas.fillRect({context.px(origin.x), device, context.px(contentWidth_), 1}, line);
  }
  if (scrollBar_) {
    scrollBar_->paint(context, canvas, {origin.x + contentWidth_, origin.y});
  }
  canvas.restore();
}

}  // namespace tallowin::ui
