/*
 * Picks the theme and gives the toolkit a widget tree whose state Home keeps across builds, so a
 * redraw goes on with the same HomeState.
 */
#include "app/screens/app_root.h"

#include "app/screens/home_screen.h"
#include "ui/scaffold.h"

namespace tallowin::app {

namespace {
// The seed of the colour scheme: a clear, calm blue.
constexpr std::uint32_t kSeedBlue = 0x1e6fd9;
}  // namespace

ui::Theme App::theme() {
  return ui::Theme::light(ui::Color::rgb(kSeedBlue));
}

ui::Theme App::theme(const std::optional<ui::SystemColors>& highContrast) {
  return highContrast ? ui::Theme::fromSystemColors(*highContrast) : theme();
}

Home::Home(HomeServices services, HomeDesktop desktop)
    : services_(std::move(services)), desktop_(desktop) {}

Home::~Home() {
  if (state_) {
    state_->setMounted(false);
    state_->dispose();
  }
}

ui::WidgetPtr Home::build(const ui::Theme& theme) {
  if (!state_) {
    // Shared ownership must exist before create(), since _init locks weak_from_this() to keep the
    // state alive while it runs.
    state_ = std::make_shared<HomeState>(services_, desktop_);
    state_->create();
  }
  return buildHomeScreen(state_, theme);
}

ui::WidgetPtr buildApp(Home& home, const ui::Theme& theme) {
  return ui::make<ui::AppRoot>(App::kTitle, home.build(theme));
}

}  // namespace tallowin::app
