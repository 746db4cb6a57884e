#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/canvas.h"
#include "ui/constraints.h"
#include "ui/flex_layout.h"
#include "ui/geometry.h"
#include "ui/icons.h"
#include "ui/text.h"
#include "ui/theme.h"

namespace tallowin::ui {

class Ui;
class Widget;
using WidgetPtr = std::shared_ptr<Widget>;

// What a widget means to someone who cannot see it: for tests, and later for screen readers.
enum class Role {
  None,
  Window,
  Header,
  Text,
  Button,
  Switch,
  Icon,
  Group,
  ListItem,
  Dialog,
  ComboBox,
  MenuItem,
  List  // a widget that scrolls its children
};

struct Semantics {
  Role role = Role::None;
  std::string label;
  bool enabled = true;
  std::optional<bool> checked;  // switches
};

// How far a scrolling widget has moved its content, in logical pixels.
struct ScrollState {
  float offset = 0;    // from the content's top to the top of what is in view
  float extent = 0;    // the content's whole height
  float viewport = 0;  // the height in view
};

// One node of the semantic view: a widget that means something, where it is on the screen
// (logical pixels) and the meaningful widgets inside it.
struct SemanticNode {
  Semantics semantics;
  Rect bounds;
  std::vector<SemanticNode> children;
  // The widget's identity: the same for the same widget from one rebuild to the next.
  std::string id;
  bool focusable = false;             // Tab stops here
  bool focused = false;               // filled in by the toolkit's window
  std::optional<bool> expanded;       // a drop-down: whether its menu is open (likewise)
  std::optional<ScrollState> scroll;  // a scrolling widget
};

// The pointer and keyboard state that survives rebuilds, by widget identity: which widget the
// pointer is over, which one it pressed, which one has the keyboard focus (and whether the focus
// came from the keyboard, which is when its ring shows).
struct InteractionState {
  std::vector<std::string> hovered;  // identities under the pointer, root first
  std::string hoveredInteractive;    // the deepest interactive one of those
  std::string pressed;
  std::string focused;
  bool focusVisible = false;

  bool isHovered(const std::string& id) const;
  bool isPressed(const std::string& id) const { return !id.empty() && pressed == id; }
  bool isFocused(const std::string& id) const { return !id.empty() && focused == id; }
};

// What widgets use during one frame: the theme, the text engine, the display scale and the
// interaction state. Widgets lay out in logical pixels; painting multiplies by `scale` to reach
// device pixels.
struct FrameContext {
  const Theme& theme;
  const TextEngine& text;
  float scale = 1;
  const InteractionState* interaction = nullptr;
  // Scroll offsets by the scrolling widget's key, kept by the toolkit across frames.
  std::map<std::string, float>* scrollOffsets = nullptr;
  // The window's toolkit, for widgets that open layers (a drop-down's menu).
  Ui* ui = nullptr;

  float px(float logical) const { return logical * scale; }
  Rect px(const Rect& r) const {
    return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
  }
};

// A node of the tree that a screen's build function returns for one frame. The tree is made
// afresh from the application's state at every redraw, so a widget keeps its layout results
// (its size and its children's offsets) only for the frame it was made for.
class Widget {
 public:
  virtual ~Widget() = default;

  // Chooses a size within the constraints and places the children. Logical pixels.
  virtual Size layout(FrameContext& context, const BoxConstraints& constraints) = 0;
  // Paints this widget and its children with its top-left corner at `origin` (logical pixels).
  virtual void paint(FrameContext& context, Canvas& canvas, Point origin) const;
  // Calls `visit` with each child and its offset from this widget's top-left corner.
  virtual void forEachChild(const std::function<void(const Widget&, Point)>& visit) const;

  // What this widget means; Role::None for widgets that only arrange or decorate.
  virtual Semantics semantics() const { return {}; }

  // Interaction: a widget that reacts to the pointer and the keyboard answers true, can take the
  // focus, and is activated by a click, Enter or Space.
  virtual bool interactive() const { return false; }
  virtual void activate() {}
  // Whether Tab stops here and the pointer shows a hand: true for controls, false for surfaces
  // that only take clicks so they do not fall through (a dialog's card).
  virtual bool focusable() const { return interactive(); }
  // A press at `local` (logical pixels from the widget's corner), and the pointer's moves while it
  // stays pressed; for widgets that follow the pointer (a scrollbar's thumb).
  virtual void press(Point /*local*/) {}
  virtual void drag(Point /*local*/) {}
  // A widget that scrolls names the key of its offset; empty for the rest.
  virtual std::string scrollKey() const { return {}; }
  // Where a scrolling widget stood at its last layout; none for the rest.
  virtual std::optional<ScrollState> scrollState() const { return std::nullopt; }
  // A short text shown near the widget after the pointer has rested on it; empty for none.
  virtual std::string tooltip() const { return {}; }

  Size size() const { return size_; }

  // Set by the toolkit: the widget's place in the tree (its key, or its index, under its
  // parent's identity). Interaction state is kept by identity across rebuilds.
  const std::string& id() const { return id_; }
  // An explicit identity under the parent, for children whose position may change.
  std::string key;

 protected:
  Size size_;

 private:
  friend void assignIdentities(Widget& widget, const std::string& id);
  std::string id_;
};

// Gives every widget of a laid-out tree its identity; the root's is "/".
void assignIdentities(Widget& widget, const std::string& id = "/");

// A widget with at most one child, laid out inside it at an offset.
class SingleChildWidget : public Widget {
 public:
  explicit SingleChildWidget(WidgetPtr child) : child_(std::move(child)) {}
  void forEachChild(const std::function<void(const Widget&, Point)>& visit) const override;

 protected:
  WidgetPtr child_;
  Point childOffset_;
};

// A fixed size (either dimension may be left to the child or the constraints).
class SizedBox final : public SingleChildWidget {
 public:
  SizedBox(float width, float height, WidgetPtr child = nullptr)
      : SingleChildWidget(std::move(child)), width_(width), height_(height) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;

 private:
  float width_;   // kUnbounded: as wide as allowed; negative: the child's width
  float height_;  // likewise
};

// Space around a child.
class Padding final : public SingleChildWidget {
 public:
  Padding(EdgeInsets insets, WidgetPtr child)
      : SingleChildWidget(std::move(child)), insets_(insets) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;

 private:
  EdgeInsets insets_;
};

// Places a child within all the space it is given (Alignment::center() centres it).
class Align final : public SingleChildWidget {
 public:
  Align(Alignment alignment, WidgetPtr child)
      : SingleChildWidget(std::move(child)), alignment_(alignment) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;

 private:
  Alignment alignment_;
};

// A background behind a child: colour, rounded corners and an optional border.
struct BoxDecoration {
  Color color{0, 0, 0, 0};
  float radius = 0;
  Color borderColor{0, 0, 0, 0};
  float borderWidth = 0;
};

class DecoratedBox final : public SingleChildWidget {
 public:
  DecoratedBox(BoxDecoration decoration, WidgetPtr child)
      : SingleChildWidget(std::move(child)), decoration_(decoration) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;

 private:
  BoxDecoration decoration_;
};

// A row or a column. A child wrapped in Expanded takes a share of the free space.
class Flex final : public Widget {
 public:
  Flex(FlexOptions options, std::vector<WidgetPtr> children)
      : options_(options), children_(std::move(children)) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void forEachChild(const std::function<void(const Widget&, Point)>& visit) const override;

 private:
  FlexOptions options_;
  std::vector<WidgetPtr> children_;
  std::vector<Point> offsets_;
};

// Marks a child of a row or column as flexible.
class Expanded final : public SingleChildWidget {
 public:
  explicit Expanded(WidgetPtr child, int flex = 1)
      : SingleChildWidget(std::move(child)), flex_(flex) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  int flex() const { return flex_; }

 private:
  int flex_;
};

// Children left to right in runs that wrap.
class Wrap final : public Widget {
 public:
  Wrap(float spacing, float runSpacing, std::vector<WidgetPtr> children)
      : spacing_(spacing), runSpacing_(runSpacing), children_(std::move(children)) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void forEachChild(const std::function<void(const Widget&, Point)>& visit) const override;

 private:
  float spacing_;
  float runSpacing_;
  std::vector<WidgetPtr> children_;
  std::vector<Point> offsets_;
};

// Text in one style, broken into lines to fit; with maxLines, the last line ends in "…".
class Text final : public Widget {
 public:
  Text(std::string text, TextStyle style, int maxLines = 0, TextAlign align = TextAlign::Start)
      : text_(std::move(text)), style_(style), maxLines_(maxLines), align_(align) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;

  const std::string& text() const { return text_; }
  Semantics semantics() const override { return {Role::Text, text_, true, std::nullopt}; }

 private:
  std::string text_;
  TextStyle style_;  // sizes in logical pixels
  int maxLines_;
  TextAlign align_;
  TextLayout layout_;  // in device pixels
};

// A vector icon in a square of `size` logical pixels.
class IconView final : public Widget {
 public:
  IconView(Icon icon, Color color, float size = 24) : icon_(icon), color_(color), extent_(size) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;
  Semantics semantics() const override;

 private:
  Icon icon_;
  Color color_;
  float extent_;
};

// The semantic view of a laid-out tree: widgets without meaning are left out, their meaningful
// descendants move up to the nearest meaningful ancestor. The root node stands for the whole tree.
SemanticNode semanticTree(const Widget& root);

// The widgets under `point` (logical pixels), from the root down to the deepest one; the later
// child wins where siblings overlap, as it is painted on top. Empty when the point is outside.
std::vector<const Widget*> hitTest(const Widget& root, Point point);

// Lays out `root` to fill `pixmap` at `scale` and paints it over a cleared background.
void renderFrame(Widget& root, const Theme& theme, const TextEngine& text, float scale,
                 Pixmap& pixmap);

// Shorthands for building trees.
template <typename T, typename... Args>
WidgetPtr make(Args&&... args) {
  return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace tallowin::ui
