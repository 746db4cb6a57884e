#include "ui/ui.h"

#include <algorithm>

#include "ui/overlay.h"

namespace tallowin::ui {

Ui::Ui(Theme theme, std::shared_ptr<Font> font, Build build, std::function<void()> scheduleFrame)
    : theme_(theme),
      text_(std::move(font)),
      build_(std::move(build)),
      scheduleFrame_(std::move(scheduleFrame)) {}

void Ui::resize(int width, int height, float scale) {
  scale_ = scale > 0 ? scale : 1;
  pixmap_.resize(std::max(width, 0), std::max(height, 0));
  requestRedraw();
}

void Ui::requestRedraw() {
  if (requested_) {
    return;
  }
  requested_ = true;
  if (scheduleFrame_) {
    scheduleFrame_();
  }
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
  tree_->layout(context,
                BoxConstraints::tight({pixmap_.width() / scale_, pixmap_.height() / scale_}));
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
  layoutTree();
  pixmap_.clear(theme_.colors.surface);
  Canvas canvas(pixmap_);
  FrameContext context{theme_, text_, scale_, &interaction_, &scrollOffsets_, this};
  tree_->paint(context, canvas, {0, 0});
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
    requestRedraw();
  }
}

void Ui::pointerMove(Point device) {
  pointer_ = logical(device);
  updateHover();
}

void Ui::pointerLeave() {
  pointer_.reset();
  updateHover();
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
  Widget* target = deepestInteractiveUnderPointer();
  interaction_.pressed = target ? target->id() : std::string();
  // A click moves the focus without showing its ring; the ring is for keyboard users.
  interaction_.focused = interaction_.pressed;
  interaction_.focusVisible = false;
  requestRedraw();
}

void Ui::pointerUp(Point device) {
  pointer_ = logical(device);
  updateHover();
  const std::string pressed = std::exchange(interaction_.pressed, {});
  if (pressed.empty()) {
    return;
  }
  requestRedraw();
  // Activates only when released over the widget that was pressed.
  Widget* target = deepestInteractiveUnderPointer();
  if (target && target->id() == pressed) {
    target->activate();
  }
}

void Ui::showModal(Build build, std::function<void()> onDismissed, ModalPlacement placement) {
  modals_.push_back({std::move(build), std::move(onDismissed), placement});
  // The focus moves into the new layer at the next Tab.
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
      interaction_.focused = order[next]->id();
      interaction_.focusVisible = true;
      requestRedraw();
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
  return tree_ ? semanticTree(*tree_) : SemanticNode{};
}

}  // namespace tallowin::ui
