#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/widget.h"

namespace tallowin::ui {

// A field that shows the chosen entry of a list and opens the list as a menu over everything
// when clicked (or on Enter or Space). With nothing chosen, the field is empty.
class DropDown final : public Widget {
 public:
  DropDown(std::vector<std::string> labels, std::optional<std::size_t> selected,
           std::function<void(std::size_t)> onSelected, float width = 200)
      : labels_(std::move(labels)),
        selected_(selected),
        onSelected_(std::move(onSelected)),
        width_(width) {}

  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;
  Semantics semantics() const override;
  bool interactive() const override { return static_cast<bool>(onSelected_); }
  void activate() override;

 private:
  TextStyle style(const FrameContext& context) const;

  std::vector<std::string> labels_;
  std::optional<std::size_t> selected_;
  std::function<void(std::size_t)> onSelected_;
  float width_;
  TextLayout valueLayout_;  // device pixels
  Ui* ui_ = nullptr;
};

// One entry of an open menu.
class MenuItem final : public Widget {
 public:
  MenuItem(std::string label, bool selected, std::function<void()> onChosen)
      : label_(std::move(label)), selected_(selected), onChosen_(std::move(onChosen)) {}

  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;
  Semantics semantics() const override;
  bool interactive() const override { return true; }
  void activate() override;

 private:
  std::string label_;
  bool selected_;
  std::function<void()> onChosen_;
  TextLayout labelLayout_;
};

}  // namespace tallowin::ui
