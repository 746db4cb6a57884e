#pragma once

#include <windows.h>

#include <optional>

#include "tallowin/module_api.h"

namespace tallowin::engine {

// Windows' high-contrast colours while high contrast is on; nothing while it is off.
std::optional<TallowinSystemColors> highContrastColors();

// Lets tests say whether high contrast is on (Wine cannot switch it); null restores Windows'
// answer. The colours are always the system's.
void replaceHighContrastStateForTests(bool (*isOn)());

// Whether a top-level window message may mean that high contrast or the system's colours changed.
bool announcesContrastChange(UINT message, WPARAM wparam);

bool sameColors(const std::optional<TallowinSystemColors>& a,
                const std::optional<TallowinSystemColors>& b);

}  // namespace tallowin::engine
