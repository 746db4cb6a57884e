#pragma once

#include <memory>
#include <string_view>

#include "app/watch/home_state.h"
#include "ui/color.h"
#include "ui/theme.h"
#include "ui/widget.h"

namespace tallowin::app {

// The header bar's title: the same text at every redraw.
inline constexpr const char* kHomeTitle = "共有ファイル監視";

// The colour of a status text: green, red, amber, or grey for any other text.
ui::Color _color(std::string_view status);
// The status chip's dot: green while monitoring runs, grey otherwise.
ui::Color chipColor(bool running);

// The main screen, drawn afresh from the state at each redraw: the header bar with the status
// chip and the gear, the action row, and the watch list (or the empty-list text).
ui::WidgetPtr buildHomeScreen(const std::shared_ptr<HomeState>& state, const ui::Theme& theme);

}  // namespace tallowin::app
