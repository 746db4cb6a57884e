#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/widget.h"

namespace tallowin::ui {

// Children on top of each other, each filling the whole box; the last is on top.
class Stack final : public Widget {
 public:
  explicit Stack(std::vector<WidgetPtr> layers) : layers_(std::move(layers)) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void forEachChild(const std::function<void(const Widget&, Point)>& visit) const override;

 private:
  std::vector<WidgetPtr> layers_;
};

// How a modal layer shows: dimmed and centred (a dialog), or undimmed below an anchor (a menu).
struct ModalPlacement {
  bool dim = true;
  std::optional<Rect> anchor;  // logical pixels; the child opens below it, or above if no room
  std::string owner;           // the identity of the widget that opened the layer, if any
};

// Covers everything below and places its child; a click outside the child calls `onDismiss`.
class ModalBarrier final : public SingleChildWidget {
 public:
  ModalBarrier(WidgetPtr child, std::function<void()> onDismiss, ModalPlacement placement = {})
      : SingleChildWidget(std::move(child)),
        onDismiss_(std::move(onDismiss)),
        placement_(placement) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;
  bool interactive() const override { return true; }
  bool focusable() const override { return false; }
  void activate() override;

 private:
  std::function<void()> onDismiss_;
  ModalPlacement placement_;
};

// A dialog's card: a title, the content and a row of actions at the end, on a raised rounded
// surface. Clicks on the card stay on the card.
class DialogCard final : public SingleChildWidget {
 public:
  DialogCard(const Theme& theme, std::string title, WidgetPtr content,
             std::vector<WidgetPtr> actions);
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;
  Semantics semantics() const override;
  bool interactive() const override { return true; }
  bool focusable() const override { return false; }

 private:
  std::string title_;
};

}  // namespace tallowin::ui
