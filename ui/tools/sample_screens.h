#pragma once

#include <cstddef>

#include "ui/ui.h"

namespace tallowin::ui::samples {

// A screen shaped like a file watcher's main window: header with a status chip and a gear, a row
// of actions, and a list of `entries` watched files (empty: a centred hint instead).
WidgetPtr mainScreen(const Theme& theme, std::size_t entries);

// Opens a settings-shaped dialog (a drop-down, a switch entry, two actions) over the screen.
void showSettingsDialog(Ui& ui);

}  // namespace tallowin::ui::samples
