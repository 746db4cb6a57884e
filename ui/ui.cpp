#include "ui/ui.h"

#include <algorithm>
#include <cmath>

#include "ui/overlay.h"

namespace tallowin::ui {

Ui::Ui(Theme theme, std::shared_ptr<Font> font, Build build, std::function<void()> scheduleFrame)
    : theme_(theme),
      text_(std::move(font)),
      build_(std::move(build)),
      scheduleFrame_(std::move(scheduleFrame)) {}

Ui::~Ui() {
  if (cancelTooltipTimer_) {
    cancelTooltipTimer_();
  }
}

namespace {
// Room around a repainted control for what it draws outside its box (the focus ring).
constexpr float kRepaintMargin = 6;
}  // namespace

void Ui::resize(int width, int height, float scale) {
  scale_ = scale > 0 ? scale : 1;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixmap_.resize(width_, height_);
  requestRedraw();
}

void Ui::releaseSurfaces() {
  pixmap_ = Pixmap();
  text_.font().dropRenderedGlyphs();
  fullRepaint_ = true;
}

void Ui::setFont(std::shared_ptr<Font> font) {
  text_ = TextEngine(std::move(font));
  requestRedraw();
}

void Ui::requestRedraw() {
  fullRepaint_ = true;
  if (requested_) {
    return;
  }
  requested_ = true;
  if (scheduleFrame_) {
    scheduleFrame_();
  }
}

void Ui::repaintRect(const Rect& logical) {
  damage_ = damage_.united(logical);
  if (requested_) {
    return;
  }
  requested_ = true;
  if (scheduleFrame_) {
    scheduleFrame_();
  }
}

void Ui::repaint(const std::string& id) {
  if (id.empty()) {
    return;
  }
  if (const std::optional<Rect> bounds = boundsOf(id)) {
    repaintRect(bounds->inflated(kRepaintMargin));
  } else {
    requestRedraw();
  }
}

std::optional<Rect> Ui::boundsOf(const std::string& id) const {
  if (!tree_ || id.empty()) {
    return std::nullopt;
  }
  std::optional<Rect> found;
  std::function<void(const Widget&, Point)> walk = [&](const Widget& widget, Point at) {
    if (found) {
      return;
    }
    if (widget.id() == id) {
      found = Rect{at.x, at.y, widget.size().width, widget.size().height};
      return;
    }
    widget.forEachChild([&](const Widget& child, Point offset) {
      walk(child, {at.x + offset.x, at.y + offset.y});
    });
  };
  walk(*tree_, {0, 0});
  return found;
}

void Ui::layoutTree() {
  tree_ = build_();
  topLayer_ = tree_.get();
  if (!modals_.empty()) {
    std::vector<WidgetPtr> layers{tree_};
    for (const Modal& modal : modals_) {
      layers.push_back(make<ModalBarrier>(
          modal.build(), [this] { dismissTop(); }, modal.placement));
    }
    topLayer_ = layers.back().get();
    tree_ = make<Stack>(std::move(layers));
  }
  FrameContext context{theme_, text_, scale_, &interaction_, &scrollOffsets_, this};
  tree_->layout(context, BoxConstraints::tight({width_ / scale_, height_ / scale_}));
  assignIdentities(*tree_);
  // The tree is new: what is under the pointer may have changed with it.
  interaction_.hovered.clear();
  interaction_.hoveredInteractive.clear();
  if (pointer_) {
    for (const Widget* widget : hitTest(*tree_, *pointer_)) {
      interaction_.hovered.push_back(widget->id());
      if (widget->interactive()) {
        interaction_.hoveredInteractive = widget->id();
      }
    }
  }
}

const Pixmap& Ui::renderFrame() {
  requested_ = false;
  if (pixmap_.width() != width_ || pixmap_.height() != height_) {
    pixmap_.resize(width_, height_);  // released while nothing was shown
    fullRepaint_ = true;
  }
  const bool full = fullRepaint_ || !tree_;
  const Rect damage = std::exchange(damage_, {});
  fullRepaint_ = false;
  layoutTree();

  Canvas canvas(pixmap_);
  if (full) {
    pixmap_.clear(theme_.colors.surface);
    lastDamage_ = {0, 0, pixmap_.width(), pixmap_.height()};
  } else {
    // Whole device pixels around the damage, so anti-aliased edges are painted completely.
    const Rect device =
        Rect{damage.x * scale_, damage.y * scale_, damage.width * scale_, damage.height * scale_}
            .intersect(
                {0, 0, static_cast<float>(pixmap_.width()), static_cast<float>(pixmap_.height())});
    const int x0 = static_cast<int>(std::floor(device.x));
    const int y0 = static_cast<int>(std::floor(device.y));
    const int x1 = static_cast<int>(std::ceil(device.right()));
    const int y1 = static_cast<int>(std::ceil(device.bottom()));
    lastDamage_ = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (lastDamage_.empty()) {
      return pixmap_;
    }
    const Rect clip{static_cast<float>(x0), static_cast<float>(y0),
                    static_cast<float>(lastDamage_.width), static_cast<float>(lastDamage_.height)};
    canvas.clipRect(clip);
    canvas.fillRect(clip, theme_.colors.surface);
  }
  FrameContext context{theme_, text_, scale_, &interaction_, &scrollOffsets_, this};
  tree_->paint(context, canvas, {0, 0});
  paintTooltip(context, canvas);
  return pixmap_;
}

void Ui::updateHover() {
  std::vector<std::string> hovered;
  std::string interactiveBefore, interactiveNow;
  if (tree_ && pointer_) {
    for (const Widget* widget : hitTest(*tree_, *pointer_)) {
      hovered.push_back(widget->id());
      if (widget->interactive()) {
        interactiveNow = widget->id();
      }
    }
  }
  interactiveBefore = interaction_.hoveredInteractive;
  interaction_.hovered = std::move(hovered);
  interaction_.hoveredInteractive = interactiveNow;
  // Only a change of the control under the pointer changes what is drawn.
  if (interactiveNow != interactiveBefore) {
    repaint(interactiveBefore);
    repaint(interactiveNow);
    hideTooltip();
    armTooltip();
  }
}

void Ui::armTooltip() {
  Widget* target = find(interaction_.hoveredInteractive);
  if (!target || target->tooltip().empty() || !startTimer_ || !interaction_.pressed.empty()) {
    return;
  }
  tooltipFor_ = target->id();
  cancelTooltipTimer_ = startTimer_(kTooltipDelay, [this] {
    cancelTooltipTimer_ = nullptr;
    if (interaction_.hoveredInteractive != tooltipFor_ || !interaction_.pressed.empty()) {
      return;
    }
    tooltipShown_ = true;
    if (const std::optional<Rect> anchor = boundsOf(tooltipFor_)) {
      // The tooltip's own box is known once it is laid out; its neighbourhood is generous.
      repaintRect(anchor->inflated(160));
    } else {
      requestRedraw();
    }
  });
}

void Ui::hideTooltip() {
  if (cancelTooltipTimer_) {
    std::exchange(cancelTooltipTimer_, nullptr)();
  }
  tooltipFor_.clear();
  if (tooltipShown_) {
    tooltipShown_ = false;
    repaintRect(tooltipBounds_);
  }
}

Rect Ui::tooltipRect(const Rect& anchor, const TextLayout& label) const {
  // Below the control, centred on it, kept inside the view; above it when there is no room.
  const float width = label.size.width / scale_ + 16;
  const float height = label.size.height / scale_ + 8;
  const float viewWidth = width_ / scale_;
  const float viewHeight = height_ / scale_;
  float x = anchor.x + (anchor.width - width) / 2;
  x = std::clamp(x, 4.0f, std::max(4.0f, viewWidth - width - 4));
  float y = anchor.bottom() + 4;
  if (y + height > viewHeight - 4) {
    y = anchor.y - 4 - height;
  }
  return {x, y, width, height};
}

void Ui::paintTooltip(FrameContext& context, Canvas& canvas) {
  tooltipText_.clear();
  if (!tooltipShown_) {
    return;
  }
  Widget* target = find(tooltipFor_);
  const std::optional<Rect> anchor = boundsOf(tooltipFor_);
  if (!target || !anchor) {
    tooltipShown_ = false;
    return;
  }
  TextStyle style;
  style.size = context.px(theme_.labelMedium);
  style.color = theme_.colors.inverseOnSurface;
  style.lineHeight = 1.3f;
  tooltipText_ = target->tooltip();
  const TextLayout label = text_.layout(tooltipText_, style, kUnbounded, 1);
  tooltipBounds_ = tooltipRect(*anchor, label);
  const Rect box = context.px(tooltipBounds_);
  canvas.fillRoundedRect(box, context.px(4), theme_.colors.inverseSurface);
  text_.draw(canvas, label, {std::round(box.x + context.px(8)), std::round(box.y + context.px(4))},
             style);
}

void Ui::pointerMove(Point device) {
  pointer_ = logical(device);
  updateHover();
}

void Ui::pointerCancel() {
  if (const std::string pressed = std::exchange(interaction_.pressed, {}); !pressed.empty()) {
    repaint(pressed);
  }
  pointerLeave();
}

void Ui::pointerLeave() {
  pointer_.reset();
  updateHover();
  hideTooltip();
}

Widget* Ui::find(const std::string& id) const {
  if (!tree_ || id.empty()) {
    return nullptr;
  }
  Widget* found = nullptr;
  std::function<void(const Widget&)> walk = [&](const Widget& widget) {
    if (found) {
      return;
    }
    if (widget.id() == id) {
      found = const_cast<Widget*>(&widget);
      return;
    }
    widget.forEachChild([&](const Widget& child, Point) { walk(child); });
  };
  walk(*tree_);
  return found;
}

Widget* Ui::deepestInteractiveUnderPointer() const {
  if (!tree_ || !pointer_) {
    return nullptr;
  }
  const std::vector<const Widget*> path = hitTest(*tree_, *pointer_);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if ((*it)->interactive()) {
      return const_cast<Widget*>(*it);
    }
  }
  return nullptr;
}

void Ui::pointerDown(Point device) {
  pointer_ = logical(device);
  updateHover();
  hideTooltip();
  Widget* target = deepestInteractiveUnderPointer();
  interaction_.pressed = target ? target->id() : std::string();
  // A click moves the focus without showing its ring; the ring is for keyboard users.
  repaint(interaction_.focused);
  interaction_.focused = interaction_.pressed;
  interaction_.focusVisible = false;
  repaint(interaction_.pressed);
}

void Ui::pointerUp(Point device) {
  pointer_ = logical(device);
  updateHover();
  const std::string pressed = std::exchange(interaction_.pressed, {});
  if (pressed.empty()) {
    return;
  }
  repaint(pressed);
  // Activates only when released over the widget that was pressed.
  Widget* target = deepestInteractiveUnderPointer();
  if (target && target->id() == pressed) {
    target->activate();
  }
}

Ui::ModalId Ui::showModal(Build build, std::function<void()> onDismissed,
                          ModalPlacement placement) {
  hideTooltip();
  const ModalId id = nextModalId_++;
  modals_.push_back({id, std::move(build), std::move(onDismissed), placement});
  // The focus moves into the new layer at the next Tab.
  interaction_.focused.clear();
  requestRedraw();
  return id;
}

void Ui::closeModal(ModalId id) {
  const auto found = std::find_if(modals_.begin(), modals_.end(),
                                  [id](const Modal& modal) { return modal.id == id; });
  if (found == modals_.end()) {
    return;
  }
  modals_.erase(found, modals_.end());
  interaction_.focused.clear();
  requestRedraw();
}

void Ui::closeModal() {
  if (!modals_.empty()) {
    modals_.pop_back();
    interaction_.focused.clear();
    requestRedraw();
  }
}

void Ui::dismissTop() {
  if (modals_.empty()) {
    return;
  }
  std::function<void()> onDismissed = std::move(modals_.back().onDismissed);
  closeModal();
  if (onDismissed) {
    onDismissed();
  }
}

void Ui::wheel(Point device, float delta) {
  pointer_ = logical(device);
  if (!tree_) {
    return;
  }
  // The innermost scrolling widget under the pointer takes the turn; the next layout clamps it.
  const std::vector<const Widget*> path = hitTest(*tree_, *pointer_);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (const std::string key = (*it)->scrollKey(); !key.empty()) {
      scrollOffsets_[key] += delta;
      requestRedraw();
      return;
    }
  }
}

std::vector<Widget*> Ui::focusOrder() const {
  std::vector<Widget*> order;
  if (!tree_) {
    return order;
  }
  std::function<void(const Widget&)> walk = [&](const Widget& widget) {
    if (widget.interactive() && widget.focusable()) {
      order.push_back(const_cast<Widget*>(&widget));
    }
    widget.forEachChild([&](const Widget& child, Point) { walk(child); });
  };
  walk(*topLayer_);
  return order;
}

bool Ui::keyDown(Key key, bool shift) {
  switch (key) {
    case Key::Tab: {
      const std::vector<Widget*> order = focusOrder();
      if (order.empty()) {
        return false;
      }
      auto current = std::find_if(order.begin(), order.end(),
                                  [&](const Widget* w) { return w->id() == interaction_.focused; });
      std::size_t next;
      if (current == order.end()) {
        next = shift ? order.size() - 1 : 0;
      } else {
        const std::size_t at = static_cast<std::size_t>(current - order.begin());
        next = shift ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
      }
      repaint(interaction_.focused);
      interaction_.focused = order[next]->id();
      interaction_.focusVisible = true;
      repaint(interaction_.focused);
      return true;
    }
    case Key::Enter:
    case Key::Space:
      if (Widget* focused = find(interaction_.focused); focused && focused->interactive()) {
        focused->activate();
        requestRedraw();
        return true;
      }
      return false;
    case Key::Escape:
      if (modals_.empty()) {
        return false;
      }
      dismissTop();
      return true;
  }
  return false;
}

Cursor Ui::cursor() const {
  const Widget* target = deepestInteractiveUnderPointer();
  return target && target->focusable() ? Cursor::Hand : Cursor::Arrow;
}

SemanticNode Ui::semantics() const {
  if (!tree_) {
    return {};
  }
  SemanticNode tree = semanticTree(*tree_);
  annotate(tree);
  return tree;
}

}  // namespace tallowin::ui
