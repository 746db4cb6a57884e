#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/theme.h"
#include "ui/widget.h"

namespace tallowin::app {

// The poll intervals the settings dialog offers, in seconds, in the order shown.
inline constexpr std::array<std::int64_t, 4> kIntervalChoices{5, 10, 30, 60};

// "監視間隔: 30 秒" for 30.
std::string intervalLabel(std::int64_t seconds);
// The position of `seconds` among the choices; none for another value.
std::optional<std::size_t> intervalChoice(std::int64_t seconds);

// The values the dialog edits: they reach the settings only through "保存".
struct SettingsWorkingCopy {
  std::int64_t interval = 10;
  bool sound = true;
};

struct SettingsDialogActions {
  std::function<void(std::int64_t seconds)> chooseInterval;
  std::function<void(bool on)> setSound;
  std::function<void()> cancel;
  std::function<void()> save;
};

// The settings dialog's card: title, the interval drop-down, the sound switch, and "キャンセル"
// and "保存".
ui::WidgetPtr buildSettingsDialog(const ui::Theme& theme, const SettingsWorkingCopy& copy,
                                  SettingsDialogActions actions);

}  // namespace tallowin::app
