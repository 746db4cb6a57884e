#pragma once

#include <functional>
#include <string>

#include "ui/composite.h"

namespace tallowin::ui {

// One entry of a list: an optional leading widget, a title over a subtitle of up to
// `subtitleLines` lines (line feeds break it; what does not fit ends in "…"), and an optional
// trailing widget. The entry spans its list's width.
class ListEntry final : public Composite {
 public:
  ListEntry(WidgetPtr leading, std::string title, std::string subtitle, int subtitleLines,
            WidgetPtr trailing)
      : leading_(std::move(leading)),
        title_(std::move(title)),
        subtitle_(std::move(subtitle)),
        subtitleLines_(subtitleLines),
        trailing_(std::move(trailing)) {}
  // The same with a subtitle of the caller's making under the title.
  ListEntry(WidgetPtr leading, std::string title, WidgetPtr subtitle, WidgetPtr trailing)
      : leading_(std::move(leading)),
        title_(std::move(title)),
        subtitleLines_(0),
        subtitleWidget_(std::move(subtitle)),
        trailing_(std::move(trailing)) {}
  Semantics semantics() const override { return {Role::ListItem, title_, true, std::nullopt}; }

 protected:
  WidgetPtr build(const FrameContext& context) override;

 private:
  WidgetPtr leading_;
  std::string title_;
  std::string subtitle_;
  int subtitleLines_;
  WidgetPtr subtitleWidget_;
  WidgetPtr trailing_;
};

// A list entry whose title names a setting and whose switch at the end shows it. The whole entry
// is the control: a click anywhere on it, Enter or Space flips the switch.
class SwitchListEntry final : public Composite {
 public:
  SwitchListEntry(std::string title, bool on, std::function<void(bool)> onChanged)
      : title_(std::move(title)), on_(on), onChanged_(std::move(onChanged)) {}

  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;
  Semantics semantics() const override { return {Role::Switch, title_, interactive(), on_}; }
  bool interactive() const override { return static_cast<bool>(onChanged_); }
  void activate() override;

 protected:
  WidgetPtr build(const FrameContext& context) override;

 private:
  std::string title_;
  bool on_;
  std::function<void(bool)> onChanged_;
};

}  // namespace tallowin::ui
