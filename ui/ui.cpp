/*
 * Keeps a widget tree built, laid out and painted, and turns pointer, wheel and key input into
 * hover, press, focus and scrolling. Input changes the state and asks for a frame through
 * requestRedraw or repaintRect; renderFrame then builds a new tree, settles the focus on it and
 * paints the whole view or the damaged part. Because the tree is replaced at each frame, what must
 * last is kept by widget id or scroll key. Input is resolved against the tree of the last frame.
 * Modals are layers over the page, and the focus order covers just the topmost layer.
 */
#include "ui/ui.h"

#include <algorithm>
#include <cmath>

#include "ui/list_view.h"
#include "ui/overlay.h"

namespace tallowin::ui {

// Nothing is built here; the first tree comes with the first renderFrame. scheduleFrame may be
// empty, in which case the owner has to call renderFrame itself.
Ui::Ui(Theme theme, std::shared_ptr<TextEngine> text, Build build,
       std::function<void()> scheduleFrame)
    : theme_(theme),
      text_(std::move(text)),
      build_(std::move(build)),
      scheduleFrame_(std::move(scheduleFrame)) {}

// The pending timer's callback holds this object and must not run after it is gone.
Ui::~Ui() {
  if (cancelTooltipTimer_) {
    cancelTooltipTimer_();
  }
}

namespace {
// Room around a repainted control for what it draws outside its box (the focus ring).
constexpr float kRepaintMargin = 6;
}  // namespace

// Width and height are device pixels, and layout divides them by the scale: 1600 by 1200 at scale
// 2 is a view of 800 by 600. A scale of zero or less counts as 1, which keeps that division valid.
void Ui::resize(int width, int height, float scale) {
  scale_ = scale > 0 ? scale : 1;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixmap_.resize(width_, height_);
  requestRedraw();
}

// width_ and height_ are kept, so the next renderFrame sees that the pixmap has another size and
// allocates it again. The tree stays too, and no frame is asked for here.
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

// requested_ lets one scheduled frame serve many requests until renderFrame clears it. The full
// repaint is noted before that check, so a frame already scheduled for a small part still becomes
// a full one.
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

// Damage gathers in one rectangle until the next frame, so two distant repaints also cover what
// lies between them.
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

// An empty id means there is no such control and does nothing, which lets callers pass the old
// hover or focus unchecked. An id that the tree does not hold has no known place, so the whole
// view is painted.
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
  // Child offsets are relative to the parent and are summed on the way down: a child at {16, 60}
  // inside one at {8, 4} is found at {24, 64}. The check of found ends the remaining visits
  // quickly, as forEachChild runs on.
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

// Makes the tree for one frame: page and modals are built, laid out and given ids, then hover is
// worked out again and the focus settled. Widget pointers from the previous tree must not be used
// after this.
void Ui::layoutTree() {
  tree_ = build_();
  topLayer_ = tree_.get();
  if (!modals_.empty()) {
    // The page lies at the bottom and modals follow in the order they were opened, each in a
    // barrier that dismisses the top one. topLayer_ stays valid after the move because the stack
    // takes over the pointers, not copies of the widgets.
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
  // Ids come after layout because a list builds its entries during layout.
  assignIdentities(*tree_);
  // The tree is new: what is under the pointer may have changed with it.
  interaction_.hovered.clear();
  interaction_.hoveredInteractive.clear();
  if (pointer_) {
    // The path runs from the outermost widget inwards, so the last interactive one to overwrite
    // the id is the deepest.
    for (const Widget* widget : hitTest(*tree_, *pointer_)) {
      interaction_.hovered.push_back(widget->id());
      if (widget->interactive()) {
        interaction_.hoveredInteractive = widget->id();
      }
    }
  }
  // Moving the focus may scroll a list or need an entry the layout has not built yet: the tree
  // is laid out again, a bounded number of times.
  for (int round = 0; round < 3 && settleFocus(); ++round) {
    // Layout has to run again to use the scroll offsets settleFocus changed, and the entries it
    // builds need ids before the next round can look for them.
    tree_->layout(context, BoxConstraints::tight({width_ / scale_, height_ / scale_}));
    assignIdentities(*tree_);
  }
}

const Pixmap& Ui::renderFrame() {
  // Cleared before the work starts, so a request made during this frame schedules another one.
  requested_ = false;
  if (pixmap_.width() != width_ || pixmap_.height() != height_) {
    pixmap_.resize(width_, height_);  // released while nothing was shown
    fullRepaint_ = true;
  }
  const bool hadTree = tree_ != nullptr;
  // The damage is taken before layout, so a rectangle added while laying out is kept for the next
  // frame. fullRepaint_ is read after layout instead, because a focus change there must repaint
  // this very frame.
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
    // With scale 1.5, damage from x = 10 with width 21 covers 15 to 46.5 in device pixels, so
    // columns 15 up to 47 are painted, a width of 32.
    lastDamage_ = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    // Without damage the pixmap is left as it is, though the tree has been rebuilt.
    if (lastDamage_.empty()) {
      return pixmap_;
    }
    const Rect clip{static_cast<float>(x0), static_cast<float>(y0),
                    static_cast<float>(lastDamage_.width), static_cast<float>(lastDamage_.height)};
    canvas.clipRect(clip);
    // The old pixels are covered first; translucent parts would otherwise be laid over their own
    // earlier result.
    canvas.fillRect(clip, theme_.colors.surface);
  }
  FrameContext context{theme_, *text_, scale_, &interaction_, &scrollOffsets_, this};
  tree_->paint(context, canvas, {0, 0});
  // Painted last, so the tooltip lies above the page and the modals.
  paintTooltip(context, canvas);
  return pixmap_;
}

// Works out the widgets under the pointer from the current tree. Without a tree or a pointer both
// results are empty, which is how leaving the window clears the hover.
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
    // The old wait must be cancelled first, since armTooltip overwrites its cancel function.
    hideTooltip();
    armTooltip();
  }
}

// Does nothing unless the hovered control has a tooltip, a timer source is set and nothing is
// pressed. The control is kept by id, as the tree may be replaced during the wait.
void Ui::armTooltip() {
  Widget* target = find(interaction_.hoveredInteractive);
  if (!target || target->tooltip().empty() || !startTimer_ || !interaction_.pressed.empty()) {
    return;
  }
  tooltipFor_ = target->id();
  cancelTooltipTimer_ = startTimer_(kTooltipDelay, [this] {
    cancelTooltipTimer_ = nullptr;
    // The pointer may have moved to another control, or a press begun, since the timer was
    // started.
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
    // Repaints where the tooltip was last drawn, so that what lay under it comes back.
    repaintRect(tooltipBounds_);
  }
}

// The label is measured in device pixels, the result is logical. In a 640 by 360 view at scale 2,
// a 200 by 30 label needs 116 by 23. For the anchor {600, 320, 32, 32}, x = 558 is held to 520,
// and y = 356 would run past the edge, so it becomes 293. The inner max keeps the clamp's upper
// bound from falling below 4 when the label is wider than the view.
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
  // Cleared first, so that the text is empty after a frame painted without a tooltip.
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
  const TextLayout label = text_->layout(tooltipText_, style, kUnbounded, 1);
  tooltipBounds_ = tooltipRect(*anchor, label);
  const Rect box = context.px(tooltipBounds_);
  canvas.fillRoundedRect(box, context.px(4), theme_.colors.inverseSurface);
  // The inset of 8 and 4 is half of the 16 and 8 that tooltipRect adds to the label's size.
  text_->draw(canvas, label, {std::round(box.x + context.px(8)), std::round(box.y + context.px(4))},
              style);
}

void Ui::pointerMove(Point device) {
  pointer_ = logical(device);
  updateHover();
  // A pressed widget that follows the pointer (a scrollbar's thumb) hears of each move.
  if (Widget* pressed = find(interaction_.pressed)) {
    if (const std::optional<Rect> bounds = boundsOf(pressed->id())) {
      // The point is relative to the pressed widget and may lie outside it, as the press holds
      // while the pointer wanders: a pointer at {30, 90} over a widget at {20, 100} gives {10,
      // -10}.
      pressed->drag({pointer_->x - bounds->x, pointer_->y - bounds->y});
    }
  }
}

// Ends a press without activating the widget. The focus stays where pointerDown put it.
void Ui::pointerCancel() {
  if (const std::string pressed = std::exchange(interaction_.pressed, {}); !pressed.empty()) {
    repaint(pressed);
  }
  pointerLeave();
}

void Ui::pointerLeave() {
  pointer_.reset();
  updateHover();
  // updateHover hides the tooltip just when the hovered control changes, so it is also hidden here
  // for the case where it did not.
  hideTooltip();
}

// The pointer is good until the next layout replaces the tree; keep the id for anything longer.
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

// The tooltip is hidden after updateHover because that may have just armed one. Pressing where
// nothing is interactive leaves both the press and the focus empty.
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
  if (target) {
    if (const std::optional<Rect> bounds = boundsOf(target->id())) {
      target->press({pointer_->x - bounds->x, pointer_->y - bounds->y});
    }
  }
}

void Ui::pointerUp(Point device) {
  pointer_ = logical(device);
  // Runs while the press is still recorded, so a control newly under the pointer does not start a
  // tooltip wait here.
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

// The focus and whether its ring showed are stored with the modal, so closing it can bring both
// back. onDismissed runs when the modal is dismissed through dismissTop, not when closeModal is
// called directly.
Ui::ModalId Ui::showModal(Build build, std::function<void()> onDismissed,
                          ModalPlacement placement) {
  hideTooltip();
  const ModalId id = nextModalId_++;
  modals_.push_back({id, std::move(build), std::move(onDismissed), placement, interaction_.focused,
                     interaction_.focusVisible});
  // The new layer's first control takes the focus at the next layout.
  interaction_.focused.clear();
  focusFirstInLayer_ = true;
  requestRedraw();
  return id;
}

// The opener is looked up in settleFocus, once the tree without the modal exists. Dropping
// focusFirstInLayer_ matters when a modal is closed before its first layout: the request was for a
// layer that is gone.
void Ui::focusBackTo(const Modal& closed) {
  interaction_.focused.clear();
  focusFirstInLayer_ = false;
  focusBack_ = std::pair{closed.opener, closed.openerFocusVisible};
}

// Closes this modal and those opened over it. With 1, 2 and 3 open, closing 2 leaves 1, and the
// focus goes back to what had it when 2 was opened. An unknown id does nothing, so closing twice
// is harmless.
void Ui::closeModal(ModalId id) {
  const auto found = std::find_if(modals_.begin(), modals_.end(),
                                  [id](const Modal& modal) { return modal.id == id; });
  if (found == modals_.end()) {
    return;
  }
  // Must come before the erase, which destroys the record it reads.
  focusBackTo(*found);
  modals_.erase(found, modals_.end());
  requestRedraw();
}

void Ui::closeModal() {
  if (!modals_.empty()) {
    focusBackTo(modals_.back());
    modals_.pop_back();
    requestRedraw();
  }
}

void Ui::dismissTop() {
  if (modals_.empty()) {
    return;
  }
  // Moved out first, as closeModal destroys the record that holds it. The callback then runs with
  // the modal already off the stack.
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

// Lists the controls in tree order, a parent before its children. Starting from the top layer
// keeps Tab from reaching what lies behind a modal.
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

// Returns whether the key was used, so the caller can treat it otherwise when it was not.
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
        // Adding the size before subtracting 1 keeps the unsigned sum from wrapping: of three
        // controls, Shift+Tab on index 0 gives (0 + 3 - 1) % 3 = 2.
        next = shift ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
      }
      focusWidget(order[next]->id());
      return true;
    }
    case Key::Enter:
    case Key::Space:
      // The focused id may belong to an entry the list no longer builds; find then returns null
      // and the key is not used.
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
    case Key::Up:
    case Key::Down:
    case Key::Home:
    case Key::End:
      // An open menu takes these keys first; the list gets them when the top layer has no menu
      // item.
      return moveInMenu(key) || moveInList(key);
    case Key::PageUp:
    case Key::PageDown:
      return moveInList(key);
  }
  return false;
}

// Moves the focus to a control that exists now and shows its ring. Inside a list the entry is
// scrolled into view, which shifts the other entries too and so needs a full redraw.
void Ui::focusWidget(const std::string& id) {
  repaint(interaction_.focused);
  interaction_.focused = id;
  interaction_.focusVisible = true;
  repaint(id);
  if (const std::optional<EntryPlace> place = entryPlaceOf(id)) {
    if (scrollEntryIntoView(*place->list, place->index)) {
      requestRedraw();
    }
  }
}

// Finds the list entry a control belongs to, and the rest of its id after the entry's id. With an
// entry "a" and a control "a/b", the suffix is "/b", which finds the same control in another
// entry.
std::optional<Ui::EntryPlace> Ui::entryPlaceOf(const std::string& id) const {
  if (!tree_ || id.empty()) {
    return std::nullopt;
  }
  // The chain of widgets from the root to `id`.
  std::vector<const Widget*> chain;
  std::function<bool(const Widget&)> walk = [&](const Widget& widget) {
    chain.push_back(&widget);
    if (widget.id() == id) {
      return true;
    }
    bool found = false;
    widget.forEachChild([&](const Widget& child, Point) {
      if (!found) {
        found = walk(child);
      }
    });
    // A branch without the id is taken off again, so the chain ends up holding just the path to
    // it.
    if (!found) {
      chain.pop_back();
    }
    return found;
  };
  if (!walk(*tree_)) {
    return std::nullopt;
  }
  // The innermost list on the way, and its entry the chain goes through.
  for (std::size_t i = chain.size() - 1; i-- > 0;) {
    if (const auto* list = dynamic_cast<const ListView*>(chain[i])) {
      const std::optional<std::size_t> index = list->indexOf(*chain[i + 1]);
      if (!index) {
        return std::nullopt;  // the list's scrollbar
      }
      return EntryPlace{list, *index, id.substr(chain[i + 1]->id().size())};
    }
  }
  return std::nullopt;
}

const ListView* Ui::listWithKey(const std::string& key) const {
  return firstListInTopLayer([&](const ListView& list) { return list.scrollKey() == key; });
}

// Searches depth first and returns the first list that matches; an empty condition accepts the
// first one met. A list that does not match is still searched for lists inside it.
const ListView* Ui::firstListInTopLayer(const std::function<bool(const ListView&)>& matches) const {
  const ListView* found = nullptr;
  std::function<void(const Widget&)> walk = [&](const Widget& widget) {
    if (found) {
      return;
    }
    if (const auto* list = dynamic_cast<const ListView*>(&widget);
        list && (!matches || matches(*list))) {
      found = list;
      return;
    }
    widget.forEachChild([&](const Widget& child, Point) { walk(child); });
  };
  if (topLayer_) {
    walk(*topLayer_);
  }
  return found;
}

// Scrolls by the least that shows the entry and returns whether the offset changed. With stride
// 100, entry height 90 and a view of 250 at offset 0, entry 3 spans 300 to 390, so the offset
// becomes 140, if the list's maximum allows it.
bool Ui::scrollEntryIntoView(const ListView& list, std::size_t index) {
  float& offset = scrollOffsets_[list.scrollKey()];
  const float top = static_cast<float>(index) * list.stride();
  const float view = list.size().height;
  float wanted = offset;
  if (top < offset) {
    wanted = top;
  } else if (top + list.entryHeight() > offset + view) {
    wanted = top + list.entryHeight() - view;
  }
  wanted = std::clamp(wanted, 0.0f, list.maxOffset());
  if (wanted == offset) {
    return false;
  }
  offset = wanted;
  return true;
}

// The entry may not be built yet, so its focus is left pending: the next layout uses the new
// offset and settleFocus then finds the control. An empty suffix asks for the entry's first
// control.
void Ui::focusEntry(const ListView& list, std::size_t index, std::string suffix) {
  if (list.count() == 0) {
    return;
  }
  index = std::min(index, list.count() - 1);
  pendingFocus_ = PendingFocus{list.scrollKey(), index, std::move(suffix)};
  scrollEntryIntoView(list, index);
  interaction_.focusVisible = true;
  requestRedraw();
}

// Moves by entries from the focused one, stopping at the ends of the list. Without a starting
// entry it uses the first list of the top layer, where Up and Down are not used.
bool Ui::moveInList(Key key) {
  std::optional<EntryPlace> place = entryPlaceOf(interaction_.focused);
  // A focused entry that scrolled out of what the list builds is still where the keys start.
  if (!place && !interaction_.focused.empty() && !find(interaction_.focused) && lastFocusInList_) {
    if (const ListView* list = listWithKey(lastFocusInList_->listKey)) {
      place = EntryPlace{list, lastFocusInList_->index, lastFocusInList_->suffix};
    }
  }
  const ListView* list = place ? place->list : firstListInTopLayer();
  if (!list || list->count() == 0) {
    return false;
  }
  const std::size_t last = list->count() - 1;
  // Counts the whole strides that fit, and at least one: a height of 500 with stride 104 gives 4.
  const auto perPage =
      static_cast<std::size_t>(std::max(1.0f, std::floor(list->size().height / list->stride())));
  if (!place) {
    // Nothing in the list has the focus: Home and End go to its ends, the page keys only scroll.
    switch (key) {
      case Key::Home:
        focusEntry(*list, 0, {});
        return true;
      case Key::End:
        focusEntry(*list, last, {});
        return true;
      case Key::PageUp:
      case Key::PageDown: {
        float& offset = scrollOffsets_[list->scrollKey()];
        const float page = static_cast<float>(perPage) * list->stride();
        offset = std::clamp(offset + (key == Key::PageUp ? -page : page), 0.0f, list->maxOffset());
        requestRedraw();
        return true;
      }
      default:
        return false;
    }
  }
  std::size_t index = place->index;
  switch (key) {
    case Key::Up:
      index = index > 0 ? index - 1 : 0;
      break;
    case Key::Down:
      index = std::min(index + 1, last);
      break;
    case Key::Home:
      index = 0;
      break;
    case Key::End:
      index = last;
      break;
    case Key::PageUp:
      // Takes off no more than the index itself, as it is unsigned: a page of 4 from entry 2 lands
      // on entry 0.
      index -= std::min(index, perPage);
      break;
    case Key::PageDown:
      index = std::min(index + perPage, last);
      break;
    default:
      return false;
  }
  // Passing the suffix on keeps the column: Down from one entry's switch goes to the next entry's
  // switch.
  focusEntry(*list, index, place->suffix);
  return true;
}

// The top layer counts as a menu as soon as one of its controls is a menu item. This does not
// depend on where the focus is.
bool Ui::moveInMenu(Key key) {
  const std::vector<Widget*> order = focusOrder();
  const bool menu = std::any_of(order.begin(), order.end(), [](const Widget* widget) {
    return widget->semantics().role == Role::MenuItem;
  });
  if (!menu) {
    return false;
  }
  const auto current = std::find_if(order.begin(), order.end(), [&](const Widget* widget) {
    return widget->id() == interaction_.focused;
  });
  const std::size_t count = order.size();
  std::size_t next = 0;
  if (key == Key::End) {
    next = count - 1;
  } else if (key == Key::Home || current == order.end()) {
    // With nothing in the menu focused, Up starts at the last control and Down at the first.
    next = key == Key::Up ? count - 1 : 0;
  } else {
    // Up and Down go round the menu.
    const auto at = static_cast<std::size_t>(current - order.begin());
    next = key == Key::Up ? (at + count - 1) % count : (at + 1) % count;
  }
  focusWidget(order[next]->id());
  return true;
}

// Carries out the focus requests left for a fresh tree, then repairs a focus whose control is
// gone. Each request is taken out as it is read, so it is tried once. Returning true makes
// layoutTree lay out again, as the focus or a scroll offset has changed.
bool Ui::settleFocus() {
  bool changed = false;
  if (std::exchange(focusFirstInLayer_, false)) {
    const std::vector<Widget*> order = focusOrder();
    if (!order.empty()) {
      // A menu starts on its chosen entry, a dialog on its first control.
      const Widget* first = order.front();
      for (const Widget* widget : order) {
        const Semantics meaning = widget->semantics();
        if (meaning.role == Role::MenuItem && meaning.checked.value_or(false)) {
          first = widget;
          break;
        }
      }
      interaction_.focused = first->id();
      // The ring shows in the new layer if it showed on the opener, so a modal opened by a click
      // starts without it.
      interaction_.focusVisible = !modals_.empty() && modals_.back().openerFocusVisible;
      changed = true;
    }
  }
  if (const auto back = std::exchange(focusBack_, std::nullopt)) {
    // If the opener is no longer in the tree, the focus stays empty.
    if (!back->first.empty() && find(back->first)) {
      interaction_.focused = back->first;
      interaction_.focusVisible = back->second;
      changed = true;
    }
  }
  if (const auto pending = std::exchange(pendingFocus_, std::nullopt)) {
    const ListView* list = listWithKey(pending->listKey);
    const Widget* entry = list ? list->entryAt(pending->index) : nullptr;
    if (entry) {
      const Widget* target = nullptr;
      const Widget* first = nullptr;
      std::function<void(const Widget&)> walk = [&](const Widget& widget) {
        if (widget.interactive() && widget.focusable()) {
          if (!first) {
            first = &widget;
          }
          if (!pending->suffix.empty() && widget.id() == entry->id() + pending->suffix) {
            target = &widget;
          }
        }
        widget.forEachChild([&](const Widget& child, Point) { walk(child); });
      };
      walk(*entry);
      // The same control as in the previous entry is preferred; an entry without it gives its
      // first focusable control.
      if (const Widget* chosen = target ? target : first) {
        interaction_.focused = chosen->id();
        changed = true;
      }
    }
  }
  // The focused control went with its entry (the entry was removed, or another record took its
  // place): the focus moves to the neighbouring entry's first control, never onto the same
  // control of the next record, which would act on that record on the next key.
  if (!interaction_.focused.empty() && !find(interaction_.focused)) {
    const ListView* list = lastFocusInList_ ? listWithKey(lastFocusInList_->listKey) : nullptr;
    if (!list || list->count() == 0) {
      interaction_.focused.clear();
      changed = true;
    } else if (lastFocusInList_->index >= list->count() || list->entryAt(lastFocusInList_->index)) {
      // When the last of five entries is removed, index 4 becomes 3. When one in the middle goes,
      // the index stays and now means the entry that moved up.
      const std::size_t index = std::min(lastFocusInList_->index, list->count() - 1);
      pendingFocus_ = PendingFocus{lastFocusInList_->listKey, index, {}};
      scrollEntryIntoView(*list, index);
      // Forgotten so that this is tried once: if the neighbour has no control to focus, the next
      // round finds no list here and clears the focus.
      lastFocusInList_.reset();
      changed = true;
    }
    // Otherwise its entry only scrolled out of what the list builds: the focus stays on it.
  }
  // Remembered while the control still exists, because its place cannot be worked out from the id
  // once it has left the tree.
  if (const std::optional<EntryPlace> place = entryPlaceOf(interaction_.focused)) {
    lastFocusInList_ = PendingFocus{place->list->scrollKey(), place->index, place->suffix};
  }
  if (changed) {
    fullRepaint_ = true;
  }
  return changed;
}

// A control that reacts to the pointer but cannot take the focus keeps the arrow.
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
