#pragma once

#include <memory>
#include <optional>

#include "app/watch/home_state.h"
#include "ui/theme.h"
#include "ui/widget.h"

namespace tallowin::app {

// The application as the toolkit shows it: its title, its light theme made from a blue seed (or
// Windows' own colours while high contrast is on), its one locale, and the main screen as home.
struct App {
  static constexpr const char* kTitle = kApplicationName;
  static constexpr const char* kLocale = "en_US";
  static ui::Theme theme();
  static ui::Theme theme(const std::optional<ui::SystemColors>& highContrast);
};

// The main screen. It has no state of its own: the first time it is shown it creates the
// screen's state object (which listens to the tray and the window and starts up), and when it is
// taken down it disposes of it.
class Home {
 public:
  Home(HomeServices services, HomeDesktop desktop);
  ~Home();
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;

  ui::WidgetPtr build(const ui::Theme& theme);
  // The state object; null before the screen was first shown.
  const std::shared_ptr<HomeState>& state() const { return state_; }

 private:
  HomeServices services_;
  HomeDesktop desktop_;
  std::shared_ptr<HomeState> state_;
};

// The root of the tree: the application's title around the home screen.
ui::WidgetPtr buildApp(Home& home, const ui::Theme& theme);

}  // namespace tallowin::app
