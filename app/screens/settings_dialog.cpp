/*
 * Builds the settings dialog from a working copy and callbacks and keeps nothing itself: an edit
 * goes out through its callback, the owner changes the copy, and the next build shows it.
 */
#include "app/screens/settings_dialog.h"

#include <vector>

#include "ui/button.h"
#include "ui/drop_down.h"
#include "ui/list_entry.h"
#include "ui/overlay.h"

namespace tallowin::app {

std::string intervalLabel(std::int64_t seconds) {
  return "監視間隔: " + std::to_string(seconds) + " 秒";
}

// A linear search: 30 gives index 2, while a value such as 15 gives none, and the drop-down is
// then built without a chosen position.
std::optional<std::size_t> intervalChoice(std::int64_t seconds) {
  for (std::size_t i = 0; i < kIntervalChoices.size(); ++i) {
    if (kIntervalChoices[i] == seconds) {
      return i;
    }
  }
  return std::nullopt;
}

ui::WidgetPtr buildSettingsDialog(const ui::Theme& theme, const SettingsWorkingCopy& copy,
                                  SettingsDialogActions actions) {
  using namespace ui;
  std::vector<std::string> labels;
  for (const std::int64_t seconds : kIntervalChoices) {
    labels.push_back(intervalLabel(seconds));
  }
  FlexOptions column;
  column.axis = Axis::Vertical;
  column.crossAlignment = CrossAxisAlignment::Stretch;
  column.mainSize = MainAxisSize::Min;
  column.spacing = 8;
  auto chooseInterval = actions.chooseInterval;
  auto content = make<Flex>(
      column,
      std::vector<WidgetPtr>{make<DropDown>(std::move(labels), intervalChoice(copy.interval),
                                            [chooseInterval](std::size_t index) {
                                              // The labels were made in the order of
                                              // kIntervalChoices, so the menu index maps straight
                                              // back to seconds, index 0 to 5.
                                              chooseInterval(kIntervalChoices.at(index));
                                            }),
                             make<SwitchListEntry>("通知音", copy.sound, actions.setSound)});
  return make<DialogCard>(
      theme, "設定", content,
      std::vector<WidgetPtr>{
          make<Button>(ButtonKind::Text, "キャンセル", std::nullopt, actions.cancel),
          make<Button>(ButtonKind::Filled, "保存", std::nullopt, actions.save)});
}

}  // namespace tallowin::app
