#pragma once

#include <string>
#include <vector>

#include "ui/composite.h"

namespace tallowin::ui {

// The root of an application's tree: it carries the application's title (what the window and a
// screen reader call it) and fills the window with its home screen.
class AppRoot final : public SingleChildWidget {
 public:
  AppRoot(std::string title, WidgetPtr home)
      : SingleChildWidget(std::move(home)), title_(std::move(title)) {}
  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  Semantics semantics() const override { return {Role::Window, title_, true, std::nullopt}; }
  const std::string& title() const { return title_; }

 private:
  std::string title_;
};

// The bar across the top of a screen: its title at the start, its actions at the end.
class HeaderBar final : public Composite {
 public:
  HeaderBar(std::string title, std::vector<WidgetPtr> actions)
      : title_(std::move(title)), actions_(std::move(actions)) {}
  Semantics semantics() const override { return {Role::Header, title_, true, std::nullopt}; }

 protected:
  WidgetPtr build(const FrameContext& context) override;

 private:
  std::string title_;
  std::vector<WidgetPtr> actions_;
};

// A screen: a header bar above a body that fills the rest, on the surface colour.
class Screen final : public Composite {
 public:
  Screen(std::string title, std::vector<WidgetPtr> actions, WidgetPtr body)
      : title_(std::move(title)), actions_(std::move(actions)), body_(std::move(body)) {}

 protected:
  WidgetPtr build(const FrameContext& context) override;

 private:
  std::string title_;
  std::vector<WidgetPtr> actions_;
  WidgetPtr body_;
};

}  // namespace tallowin::ui
