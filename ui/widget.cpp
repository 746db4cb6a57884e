/*
 * Lays out, paints and inspects a tree of widgets. Layout hands constraints down in logical pixels
 * and leaves sizes and child offsets stored in the widgets. Painting, hit testing and the semantic
 * tree then walk down through forEachChild, adding those offsets to an origin, so they are
 * meaningful only after a layout. Conversion to device pixels happens late, where the canvas or
 * the text engine is called.
 */
#include "ui/widget.h"

#include <algorithm>

namespace tallowin::ui {

bool InteractionState::isHovered(const std::string& id) const {
  return !id.empty() && std::find(hovered.begin(), hovered.end(), id) != hovered.end();
}

// Builds each identity as a path. Under "r/", a third child with the key "save" becomes
// "r/#save/", and its own first child without a key "r/#save/0/". A descendant's identity
// therefore starts with its ancestor's, which Ui::findInTopLayer relies on, and the closing slash
// keeps "1/" from being a prefix of "10/". Siblings with equal keys would get equal identities.
void assignIdentities(Widget& widget, const std::string& id) {
  widget.id_ = id;
  int index = 0;
  // The "#" keeps a key such as "0" apart from the index 0. A keyed child keeps its identity when
  // siblings are inserted before it; one without a key does not. Keyed children still count
  // towards the index.
  widget.forEachChild([&](const Widget& child, Point) {
    // Children are owned by their parent; the walk gives them identities in place.
    const std::string step = child.key.empty() ? std::to_string(index) : "#" + child.key;
    assignIdentities(const_cast<Widget&>(child), id + step + "/");
    ++index;
  });
}

void Widget::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  // Children far from the clip are skipped: a repaint of one control walks little of the tree.
  // The margin covers what a child may draw outside its box (focus rings, shadows).
  constexpr float kOverdraw = 24;
  const Rect clip = canvas.clipBounds();
  // Skipping a child skips its whole subtree, judged by the child's own box. The clip is in device
  // pixels, so box and margin are converted first: at scale 2 the margin is 48 pixels.
  forEachChild([&](const Widget& child, Point offset) {
    const Point at{origin.x + offset.x, origin.y + offset.y};
    const Rect bounds = context.px(Rect{at.x, at.y, child.size().width, child.size().height});
    if (bounds.inflated(context.px(kOverdraw)).intersects(clip)) {
      child.paint(context, canvas, at);
    }
  });
}

void Widget::forEachChild(const std::function<void(const Widget&, Point)>&) const {}

void SingleChildWidget::forEachChild(const std::function<void(const Widget&, Point)>& visit) const {
  if (child_) {
    visit(*child_, childOffset_);
  }
}

// A negative width or height means that axis is not set and the parent's limits pass through. A
// set one is clamped to those limits, so a width of 300 where at most 200 is allowed becomes a
// tight 200.
Size SizedBox::layout(FrameContext& context, const BoxConstraints& constraints) {
  BoxConstraints inner = constraints;
  if (width_ >= 0) {
    const float w = std::clamp(width_, constraints.minWidth, constraints.maxWidth);
    inner.minWidth = inner.maxWidth = w;
  }
  if (height_ >= 0) {
    const float h = std::clamp(height_, constraints.minHeight, constraints.maxHeight);
    inner.minHeight = inner.maxHeight = h;
  }
  if (child_) {
    size_ = child_->layout(context, inner);
  } else {
    // Without a child, an axis that is not set asks for 0 and so ends at the smallest size
    // allowed.
    size_ = inner.constrain({width_ >= 0 ? inner.maxWidth : 0, height_ >= 0 ? inner.maxHeight : 0});
  }
  return size_;
}

// The insets are taken from the constraints before the child is measured and added back
// afterwards: a child 50 wide with insets of 8 on both sides asks for 66. With no child the insets
// alone make the size.
Size Padding::layout(FrameContext& context, const BoxConstraints& constraints) {
  Size inner;
  if (child_) {
    inner = child_->layout(context, constraints.deflate(insets_));
  }
  childOffset_ = {insets_.left, insets_.top};
  size_ = constraints.constrain(
      {inner.width + insets_.horizontal(), inner.height + insets_.vertical()});
  return size_;
}

// Loosened constraints let the child be smaller than the minimum imposed on this widget; the spare
// room is what the alignment distributes. The offset needs both sizes, so it comes last.
Size Align::layout(FrameContext& context, const BoxConstraints& constraints) {
  const Size child = child_ ? child_->layout(context, constraints.loosen()) : Size{};
  // Fills the space it is given; where that is unbounded, it shrinks to its child.
  size_ = constraints.constrain(
      {constraints.hasBoundedWidth() ? constraints.maxWidth : child.width,
       constraints.hasBoundedHeight() ? constraints.maxHeight : child.height});
  childOffset_ = alignment_.offset(size_, child);
  return size_;
}

Size DecoratedBox::layout(FrameContext& context, const BoxConstraints& constraints) {
  size_ = child_ ? child_->layout(context, constraints) : constraints.biggest();
  childOffset_ = {};
  return size_;
}

// Fill, border, then children: the order puts the content on top of both.
void DecoratedBox::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  const Rect box = context.px(Rect{origin.x, origin.y, size_.width, size_.height});
  const float radius = context.px(decoration_.radius);
  if (decoration_.color.a > 0) {
    canvas.fillRoundedRect(box, radius, decoration_.color);
  }
  if (decoration_.borderWidth > 0 && decoration_.borderColor.a > 0) {
    canvas.strokeRoundedRect(box, radius, context.px(decoration_.borderWidth),
                             decoration_.borderColor);
  }
  Widget::paint(context, canvas, origin);
}

Size Expanded::layout(FrameContext& context, const BoxConstraints& constraints) {
  size_ = child_ ? child_->layout(context, constraints) : constraints.biggest();
  return size_;
}

// The share of an Expanded is read here, and only from direct children: one wrapped in a Padding
// counts as flex 0. The callbacks hold the context by reference and the children as raw pointers,
// so they must not outlive this call.
Size Flex::layout(FrameContext& context, const BoxConstraints& constraints) {
  std::vector<FlexItem> items;
  items.reserve(children_.size());
  for (const WidgetPtr& child : children_) {
    const auto* expanded = dynamic_cast<const Expanded*>(child.get());
    items.push_back({expanded ? expanded->flex() : 0, true,
                     [&context, widget = child.get()](const BoxConstraints& c) {
                       return widget->layout(context, c);
                     }});
  }
  const FlexResult result = layoutFlex(constraints, options_, items);
  // Offsets are matched to children by index. Without the clear, a second layout would append
  // after the old offsets and the children would stay at their former places.
  offsets_.clear();
  for (const Rect& rect : result.childRects) {
    offsets_.push_back({rect.x, rect.y});
  }
  size_ = result.size;
  return size_;
}

// A child without an offset is not visited, so before a layout has filled offsets_ no walk reaches
// the children, not even the one that assigns identities.
void Flex::forEachChild(const std::function<void(const Widget&, Point)>& visit) const {
  for (std::size_t i = 0; i < children_.size() && i < offsets_.size(); ++i) {
    visit(*children_[i], offsets_[i]);
  }
}

// Works as Flex::layout does but looks for no Expanded, so such a child gets no share of spare
// room here.
Size Wrap::layout(FrameContext& context, const BoxConstraints& constraints) {
  std::vector<std::function<Size(const BoxConstraints&)>> layouts;
  layouts.reserve(children_.size());
  for (const WidgetPtr& child : children_) {
    layouts.push_back([&context, widget = child.get()](const BoxConstraints& c) {
      return widget->layout(context, c);
    });
  }
  const WrapResult result = layoutWrap(constraints, spacing_, runSpacing_, layouts);
  offsets_.clear();
  for (const Rect& rect : result.childRects) {
    offsets_.push_back({rect.x, rect.y});
  }
  size_ = result.size;
  return size_;
}

void Wrap::forEachChild(const std::function<void(const Widget&, Point)>& visit) const {
  for (std::size_t i = 0; i < children_.size() && i < offsets_.size(); ++i) {
    visit(*children_[i], offsets_[i]);
  }
}

namespace {

TextStyle inPixels(const TextStyle& style, float scale) {
  TextStyle scaled = style;
  scaled.size = style.size * scale;
  return scaled;
}

}  // namespace

Size Text::layout(FrameContext& context, const BoxConstraints& constraints) {
  const float maxWidth =
      constraints.hasBoundedWidth() ? context.px(constraints.maxWidth) : kUnbounded;
  layout_ = context.text.layout(text_, inPixels(style_, context.scale), maxWidth, maxLines_);
  size_ = constraints.constrain(
      {layout_.size.width / context.scale, layout_.size.height / context.scale});
  return size_;
}

// Draws the lines kept by layout(), so the context must have the same scale as it had then.
void Text::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  const Point at{context.px(origin.x), context.px(origin.y)};
  // Each line is moved within the widget's width.
  context.text.draw(canvas, layout_, at, inPixels(style_, context.scale), align_,
                    context.px(size_.width));
}

Size IconView::layout(FrameContext&, const BoxConstraints& constraints) {
  size_ = constraints.constrain({extent_, extent_});
  return size_;
}

Semantics IconView::semantics() const {
  return {Role::Icon, {}, true, std::nullopt};
}

// Constraints may leave a box that is not square; the icon takes the shorter side and is centred.
// In a 40 by 24 box it is 24 wide and starts 8 from the left.
void IconView::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  const float side = std::min(size_.width, size_.height);
  const Point corner{origin.x + (size_.width - side) / 2, origin.y + (size_.height - side) / 2};
  paintIcon(canvas, icon_, context.px(Rect{corner.x, corner.y, side, side}), color_);
}

namespace {

// A widget's meaning; one that only scrolls its children still means a list of them.
Semantics meaningOf(const Widget& widget) {
  Semantics meaning = widget.semantics();
  if (meaning.role == Role::None && !widget.scrollKey().empty()) {
    meaning.role = Role::List;
  }
  return meaning;
}

// Leaves the children empty for collectSemantics to fill. The focusable test is the one Ui::focus
// and Ui::activate apply.
SemanticNode semanticNode(const Widget& widget, Semantics meaning, Point at) {
  SemanticNode node;
  node.semantics = std::move(meaning);
  node.bounds = {at.x, at.y, widget.size().width, widget.size().height};
  node.id = widget.id();
  node.focusable = widget.interactive() && widget.focusable();
  node.scroll = widget.scrollState();
  return node;
}

void collectSemantics(const Widget& widget, Point origin, SemanticNode& into) {
  widget.forEachChild([&](const Widget& child, Point offset) {
    const Point at{origin.x + offset.x, origin.y + offset.y};
    Semantics meaning = meaningOf(child);
    // A widget without a meaning gets no node, and its descendants attach to the nearest ancestor
    // that has one. A text inside a plain Padding in a list becomes the list's direct child, with
    // the padding's offset still in its bounds.
    if (meaning.role == Role::None) {
      collectSemantics(child, at, into);
      return;
    }
    SemanticNode node = semanticNode(child, std::move(meaning), at);
    collectSemantics(child, at, node);
    into.children.push_back(std::move(node));
  });
}

// Appends the path from this widget down to the deepest hit. A child is tested only when its
// parent contains the point, so parts lying outside the parent's box take no hits. A miss leaves
// the path untouched.
bool collectHits(const Widget& widget, Point origin, Point point,
                 std::vector<const Widget*>& path) {
  const Rect bounds{origin.x, origin.y, widget.size().width, widget.size().height};
  if (!bounds.contains(point)) {
    return false;
  }
  path.push_back(&widget);
  // The last child that contains the point: children painted later lie on top.
  std::vector<std::pair<const Widget*, Point>> children;
  // Children are gathered first because forEachChild only runs forwards, while the topmost one has
  // to be tried first.
  widget.forEachChild([&](const Widget& child, Point offset) {
    children.emplace_back(&child, Point{origin.x + offset.x, origin.y + offset.y});
  });
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (collectHits(*it->first, it->second, point, path)) {
      break;
    }
  }
  return true;
}

}  // namespace

SemanticNode semanticTree(const Widget& root) {
  SemanticNode node = semanticNode(root, meaningOf(root), {0, 0});
  // The root has no ancestor to pass its children to, so it gets a node even without a meaning of
  // its own.
  if (node.semantics.role == Role::None) {
    node.semantics.role = Role::Group;
  }
  collectSemantics(root, {0, 0}, node);
  return node;
}

// The root comes first and the deepest widget last; the path is empty when the point is outside
// the root.
std::vector<const Widget*> hitTest(const Widget& root, Point point) {
  std::vector<const Widget*> path;
  collectHits(root, {0, 0}, point, path);
  return path;
}

// The root is forced to fill the pixmap: 1500 pixels at scale 1.5 make a width of 1000. The scale
// divides, so it must not be zero.
void renderFrame(Widget& root, const Theme& theme, const TextEngine& text, float scale,
                 Pixmap& pixmap) {
  FrameContext context{theme, text, scale};
  const Size logical{pixmap.width() / scale, pixmap.height() / scale};
  root.layout(context, BoxConstraints::tight(logical));
  pixmap.clear(theme.colors.surface);
  Canvas canvas(pixmap);
  root.paint(context, canvas, {0, 0});
}

}  // namespace tallowin::ui
