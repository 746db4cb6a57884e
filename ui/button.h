#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/icons.h"
#include "ui/widget.h"

namespace tallowin::ui {

enum class ButtonKind {
  Filled,    // the main action: primary colour
  Outlined,  // a secondary action: outline only
  Text,      // the least emphasis: label only (dialog actions)
};

// A pill-shaped push button with a label and an optional leading icon. It shows hover and press
// with a state layer over its container and keyboard focus with a ring around it.
class Button final : public Widget {
 public:
  Button(ButtonKind kind, std::string label, std::optional<Icon> icon,
         std::function<void()> onPressed)
      : kind_(kind), label_(std::move(label)), icon_(icon), onPressed_(std::move(onPressed)) {}

  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;
  Semantics semantics() const override;
  bool interactive() const override { return static_cast<bool>(onPressed_); }
  void activate() override;

 private:
  TextStyle labelStyle(const FrameContext& context) const;

  ButtonKind kind_;
  std::string label_;
  std::optional<Icon> icon_;
  std::function<void()> onPressed_;
  TextLayout labelLayout_;  // device pixels
};

}  // namespace tallowin::ui
