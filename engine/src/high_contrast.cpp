/*
 * Reads whether Windows' high contrast is on and, if it is, packs the system's colours for the
 * module; an empty optional means it is off. announcesContrastChange picks out the messages after
 * which a new reading is worthwhile, and sameColors tells whether that reading differs from an
 * earlier one. The test override is shared by the whole process and replaces only the on/off
 * answer.
 */
#include "engine/src/high_contrast.h"

#include <cstdint>

namespace tallowin::engine {

namespace {

bool (*highContrastStateForTests)() = nullptr;

bool highContrastOn() {
  if (highContrastStateForTests) {
    return highContrastStateForTests();
  }
  HIGHCONTRASTW state{};
  state.cbSize = sizeof(state);
  return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(state), &state, 0) &&
         (state.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

// COLORREF keeps red in the lowest byte, while the result is opaque ARGB with blue lowest:
// 0x00332211 becomes 0xff112233.
std::uint32_t systemColor(int index) {
  const COLORREF color = ::GetSysColor(index);
  return 0xff000000u | (std::uint32_t{GetRValue(color)} << 16) |
         (std::uint32_t{GetGValue(color)} << 8) | GetBValue(color);
}

}  // namespace

std::optional<TallowinSystemColors> highContrastColors() {
  if (!highContrastOn()) {
    return std::nullopt;
  }
  return TallowinSystemColors{systemColor(COLOR_WINDOW),    systemColor(COLOR_WINDOWTEXT),
                              systemColor(COLOR_HIGHLIGHT), systemColor(COLOR_HIGHLIGHTTEXT),
                              systemColor(COLOR_GRAYTEXT),  systemColor(COLOR_BTNFACE),
                              systemColor(COLOR_BTNTEXT)};
}

void replaceHighContrastStateForTests(bool (*isOn)()) {
  highContrastStateForTests = isOn;
}

bool announcesContrastChange(UINT message, WPARAM wparam) {
  // Switching high contrast announces SPI_SETHIGHCONTRAST; choosing another contrast theme
  // changes the system's colours.
  return (message == WM_SETTINGCHANGE && wparam == SPI_SETHIGHCONTRAST) ||
         message == WM_SYSCOLORCHANGE || message == WM_THEMECHANGED;
}

bool sameColors(const std::optional<TallowinSystemColors>& a,
                const std::optional<TallowinSystemColors>& b) {
  if (a.has_value() != b.has_value()) {
    return false;
  }
  // Both are empty or both are filled from here on, so one check covers the two and the reads
  // below are valid.
  if (!a) {
    return true;
  }
  return a->window == b->window && a->window_text == b->window_text &&
         a->highlight == b->highlight && a->highlight_text == b->highlight_text &&
         a->gray_text == b->gray_text && a->button_face == b->button_face &&
         a->button_text == b->button_text;
}

}  // namespace tallowin::engine
