#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/icons.h"
#include "ui/widget.h"

namespace tallowin::ui {

// An on/off switch: a pill-shaped track with a round handle, the primary colour when on.
class Switch final : public Widget {
 public:
  // `label` names what the switch turns on and off, for screen readers.
  Switch(bool on, std::function<void(bool)> onChanged, std::string label = {})
      : on_(on), onChanged_(std::move(onChanged)), label_(std::move(label)) {}
  // A switch that only shows a value for a control around it (a switch list entry).
  explicit Switch(bool on) : on_(on), displayOnly_(true) {}

  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;
  Semantics semantics() const override;
  bool interactive() const override { return static_cast<bool>(onChanged_); }
  void activate() override;

 private:
  bool on_;
  bool displayOnly_ = false;
  std::function<void(bool)> onChanged_;
  std::string label_;
};

// A round button showing one icon (the header's gear, a list entry's delete button).
class IconButton final : public Widget {
 public:
  // `tooltip`, when not empty, shows after the pointer has rested on the button.
  IconButton(Icon icon, Color color, std::string label, std::function<void()> onPressed,
             std::string tooltip = {})
      : icon_(icon),
        color_(color),
        label_(std::move(label)),
        onPressed_(std::move(onPressed)),
        tooltip_(std::move(tooltip)) {}

  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;
  Semantics semantics() const override;
  bool interactive() const override { return static_cast<bool>(onPressed_); }
  void activate() override;
  // What a screen reader says for it.
  const std::string& label() const { return label_; }
  std::string tooltip() const override { return tooltip_; }

 private:
  Icon icon_;
  Color color_;
  std::string label_;
  std::function<void()> onPressed_;
  std::string tooltip_;
};

// A small status marker: a coloured dot and a label on a tinted, rounded background.
class Chip final : public Widget {
 public:
  Chip(Color dot, std::string label) : dot_(dot), label_(std::move(label)) {}

  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;
  Semantics semantics() const override;

 private:
  TextStyle labelStyle(const FrameContext& context) const;

  Color dot_;
  std::string label_;
  TextLayout labelLayout_;  // device pixels
};

// A thin line across its width, between list entries.
class Divider final : public Widget {
 public:
  explicit Divider(float indent = 0) : indent_(indent) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;

 private:
  float indent_;
};

}  // namespace tallowin::ui
