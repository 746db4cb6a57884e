#include "ui/ui.h"

#include <algorithm>
#include <cmath>

#include "ui/overlay.h"

namespace tallowin::ui {

Ui::Ui(Theme theme, std::shared_ptr<TextEngine> text, Build build,
       std::function<void()> scheduleFrame)
    : theme_(theme),
      text_(std::move(text)),
      build_(std::move(build)),
      scheduleFrame_(std::move(scheduleFrame)),
      focusNavigation_(
          interaction_, scrollOffsets_,
          {[this](const std::string& id) { repaint(id); }, [this] { requestRedraw(); }}),
      tooltips_(interaction_, {[this] { return tree_.get(); },
                               [this](const Rect& logical) { repaintRect(logical); },
                               [this] { requestRedraw(); }}) {}

Ui::~Ui() = default;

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
  text_->dropCaches();
  fullRepaint_ = true;
}

void Ui::reloadFonts() {
  text_->reloadFonts();
  requestRedraw();
}

void Ui::setTheme(Theme theme) {
  theme_ = std::move(theme);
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
  return tree_ ? widgetBounds(*tree_, id) : std::nullopt;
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
  FrameContext context{theme_, *text_, scale_, &interaction_, &scrollOffsets_, this};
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
  // Moving the focus may scroll a list or need an entry the layout has not built yet: the tree
  // is laid out again, a bounded number of times.
  for (int round = 0; round < 3 && focusNavigation_.settle(focusFrame()); ++round) {
    fullRepaint_ = true;
    tree_->layout(context, BoxConstraints::tight({width_ / scale_, height_ / scale_}));
    assignIdentities(*tree_);
  }
}

const Pixmap& Ui::renderFrame() {
  requested_ = false;
  if (pixmap_.width() != width_ || pixmap_.height() != height_) {
    pixmap_.resize(width_, height_);  // released while nothing was shown
    fullRepaint_ = true;
  }
  const bool hadTree = tree_ != nullptr;
  const Rect damage = std::exchange(damage_, {});
  layoutTree();  // may move the focus, which paints the whole frame
  const bool full = fullRepaint_ || !hadTree;
  fullRepaint_ = false;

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
  FrameContext context{theme_, *text_, scale_, &interaction_, &scrollOffsets_, this};
  tree_->paint(context, canvas, {0, 0});
  tooltips_.paint(context, canvas, {width_ / scale_, height_ / scale_});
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
    tooltips_.hide();
    tooltips_.arm();
  }
}

void Ui::pointerMove(Point device) {
  pointer_ = logical(device);
  updateHover();
  // A pressed widget that follows the pointer (a scrollbar's thumb) hears of each move.
  if (Widget* pressed = find(interaction_.pressed)) {
    if (const std::optional<Rect> bounds = boundsOf(pressed->id())) {
      pressed->drag({pointer_->x - bounds->x, pointer_->y - bounds->y});
    }
  }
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
  tooltips_.hide();
}

Widget* Ui::find(const std::string& id) const {
  return tree_ ? findWidget(*tree_, id) : nullptr;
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
  tooltips_.hide();
  Widget* target = deepestInteractiveUnderPointer();
  interaction_.pressed = target ? target->id() : std::string();
  // A click moves the focus without showing its ring; the ring is for keyboard users.
  repaint(interaction_.focused);
  interaction_.focused = interaction_.pressed;
  interaction_.focusVisible = false;
  repaint(interaction_.pressed);
  if (target) {
    if (const std::optional<Rect> bounds = boundsOf(target->id())) {
      target->press({pointer_->x - bounds->x, pointer_->y - bounds->y});
    }
  }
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
  tooltips_.hide();
  const ModalId id = nextModalId_++;
  modals_.push_back({id, std::move(build), std::move(onDismissed), placement, interaction_.focused,
                     interaction_.focusVisible});
  // The new layer's first control takes the focus at the next layout.
  focusNavigation_.layerOpened();
  requestRedraw();
  return id;
}

void Ui::closeModal(ModalId id) {
  const auto found = std::find_if(modals_.begin(), modals_.end(),
                                  [id](const Modal& modal) { return modal.id == id; });
  if (found == modals_.end()) {
    return;
  }
  focusNavigation_.layerClosed(found->opener, found->openerFocusVisible);
  modals_.erase(found, modals_.end());
  requestRedraw();
}

void Ui::closeModal() {
  if (!modals_.empty()) {
    focusNavigation_.layerClosed(modals_.back().opener, modals_.back().openerFocusVisible);
    modals_.pop_back();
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

bool Ui::keyDown(Key key, bool shift) {
  switch (key) {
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
    default:
      return focusNavigation_.keyDown(focusFrame(), key, shift);
  }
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
