/*
 * Builds two sample widget trees: a main screen with a list of watched files, and a settings
 * dialog laid over it as a modal. The texts are fixed and the callbacks do nothing, except that
 * the dialog's two buttons close it. mainScreen hands the list a function that makes a row from
 * its index through entry, so the entry count is all the data the screen needs. The dialog is
 * given to the Ui as a build function, which runs again at each layout while the dialog is open.
 */
#include "ui/tools/sample_screens.h"

#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/controls.h"
#include "ui/drop_down.h"
#include "ui/list_entry.h"
#include "ui/list_view.h"
#include "ui/scaffold.h"

namespace tallowin::ui::samples {
namespace {

const Color kGreen = Color::rgb(0x2e7d32);
const Color kRed = Color::rgb(0xc62828);
const Color kAmber = Color::rgb(0xb26a00);

// The index alone decides the row, so building it again gives the same one. Status and colour go
// by i % 4 and must stay paired and four long; the switch is off where i % 5 is 3. Index 3, for
// example, is 月次報告_4.xlsx, green, with its switch off.
WidgetPtr entry(const Theme& theme, std::size_t i) {
  const char* statuses[] = {"正常監視中", "接続エラー", "接続待機中", "正常監視中"};
  const Color colors[] = {kGreen, kRed, kAmber, kGreen};
  const std::string name = "月次報告_" + std::to_string(i + 1) + ".xlsx";
  TextStyle status;
  status.size = theme.labelLarge;
  status.weight = FontWeight::Medium;
  status.color = colors[i % 4];
  FlexOptions trailing;
  trailing.axis = Axis::Vertical;
  trailing.mainSize = MainAxisSize::Min;
  trailing.crossAlignment = CrossAxisAlignment::End;
  return make<ListEntry>(
      make<Switch>(i % 5 != 3, [](bool) {}), name,
      "\\\\fs01\\共有\\経理部\\" + name + "\n最終更新: 2026/12/15 09:30:15\n最終監視: 09:41:02", 3,
      make<Flex>(trailing,
                 std::vector<WidgetPtr>{make<Text>(statuses[i % 4], status, 1),
                                        make<IconButton>(
                                            Icon::DeleteOutline, theme.colors.onSurfaceVariant,
                                            "削除", [] {}, "登録解除")}));
}

}  // namespace

WidgetPtr mainScreen(const Theme& theme, std::size_t entries) {
  const ColorScheme& c = theme.colors;
  auto actions = make<Padding>(
      EdgeInsets{16, 16, 16, 8},
      make<Wrap>(8, 8,
                 std::vector<WidgetPtr>{
                     make<Button>(ButtonKind::Filled, "ファイル追加", Icon::Plus, [] {}),
                     make<Button>(ButtonKind::Outlined, "監視停止", std::nullopt, [] {}),
                     make<Button>(ButtonKind::Outlined, "通知テスト", std::nullopt, [] {})}));
  WidgetPtr list;
  if (entries == 0) {
    TextStyle hint;
    hint.size = theme.bodyLarge;
    hint.color = c.onSurfaceVariant;
    list = make<Align>(
        Alignment::center(),
        make<Text>("監視対象ファイルがありません。\n「ファイル追加」から登録してください。", hint,
                   0, TextAlign::Center));
  } else {
    // The row function keeps a reference to the caller's theme, so the theme must live as long as
    // the list may ask for rows.
    list = make<ListView>("targets", entries, 104,
                          [&theme](std::size_t i) { return entry(theme, i); });
  }
  FlexOptions column;
  column.axis = Axis::Vertical;
  column.crossAlignment = CrossAxisAlignment::Stretch;
  return make<AppRoot>(
      "ヴェルカノ",
      make<Screen>(
          "共有ファイル監視",
          std::vector<WidgetPtr>{make<Chip>(kGreen, "監視中"),
                                 make<IconButton>(Icon::Gear, c.onSurfaceVariant, "設定", [] {})},
          make<Flex>(column, std::vector<WidgetPtr>{actions, make<Expanded>(list)})));
}

void showSettingsDialog(Ui& ui) {
  Ui* owner = &ui;
  // The Ui keeps this function after the call returns, so it captures nothing local by reference.
  // The pointer stays good because the modal is held by the very Ui it points to.
  ui.showModal([owner] {
    const Theme theme = Theme::light(Color::rgb(0x1e6fd9));
    FlexOptions column;
    column.axis = Axis::Vertical;
    column.crossAlignment = CrossAxisAlignment::Stretch;
    column.mainSize = MainAxisSize::Min;
    column.spacing = 8;
    auto content = make<Flex>(
        column,
        std::vector<WidgetPtr>{make<DropDown>(
                                   std::vector<std::string>{"監視間隔: 5 秒", "監視間隔: 10 秒",
                                                            "監視間隔: 30 秒", "監視間隔: 60 秒"},
                                   1, [](std::size_t) {}, 280),
                               make<SwitchListEntry>("通知音", true, [](bool) {})});
    // Closing from a button drops the modal's record, but the widgets stay in the current tree
    // until the next layout, so the running callback is not destroyed under itself.
    return make<DialogCard>(
        theme, "設定", content,
        std::vector<WidgetPtr>{make<Button>(ButtonKind::Text, "キャンセル", std::nullopt,
                                            [owner] { owner->closeModal(); }),
                               make<Button>(ButtonKind::Filled, "保存", std::nullopt,
                                            [owner] { owner->closeModal(); })});
  });
}

}  // namespace tallowin::ui::samples
