#include "app/screens/home_screen.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/controls.h"
#include "ui/list_entry.h"
#include "ui/list_view.h"
#include "ui/scaffold.h"

namespace tallowin::app {

namespace {

using namespace ui;

const Color kGreen = Color::rgb(0x2e7d32);
const Color kRed = Color::rgb(0xc62828);
const Color kAmber = Color::rgb(0xb26a00);
const Color kGrey = Color::rgb(0x74777f);

// Three lines of subtitle under a title, with room around them.
constexpr float kEntryHeight = 104;

std::string subtitle(const Target& target) {
  const std::string modified =
      target.modified ? target.modified->format("yyyy/MM/dd HH:mm:ss") : "未取得";
  const std::string checked = target.lastChecked ? target.lastChecked->format("HH:mm:ss") : "—";
  return target.path + "\n最終更新: " + modified + "\n最終監視: " + checked;
}

WidgetPtr entry(const std::weak_ptr<HomeState>& weak, const std::shared_ptr<Target>& target,
                const Theme& theme) {
  TextStyle status;
  status.size = theme.labelLarge;
  status.weight = FontWeight::Medium;
  status.color = _color(target->status);
  FlexOptions trailing;
  trailing.axis = Axis::Vertical;
  trailing.mainSize = MainAxisSize::Min;
  trailing.crossAlignment = CrossAxisAlignment::End;
  auto onSwitch = [weak, target](bool on) {
    if (const auto state = weak.lock()) {
      state->setEnabled(target, on);
    }
  };
  auto onDelete = [weak, target] {
    if (const auto state = weak.lock()) {
      state->remove(target);
    }
  };
  return make<ListEntry>(
      make<Switch>(target->enabled, onSwitch), target->name(), subtitle(*target), 3,
      make<Flex>(trailing, std::vector<WidgetPtr>{
                               make<Text>(target->status, status, 1),
                               make<IconButton>(Icon::DeleteOutline, theme.colors.onSurfaceVariant,
                                                "登録解除", onDelete, "登録解除")}));
}

WidgetPtr watchList(const std::shared_ptr<HomeState>& state, const Theme& theme) {
  if (state->targets.empty()) {
    TextStyle hint;
    hint.size = theme.bodyLarge;
    hint.color = theme.colors.onSurfaceVariant;
    return make<Align>(
        Alignment::center(),
        make<Text>("監視対象ファイルがありません。\n「ファイル追加」から登録してください。", hint,
                   0, TextAlign::Center));
  }
  // The list's entries are built from a snapshot of the records: the builder may run after the
  // list changed, and each entry acts on its own record.
  const std::weak_ptr<HomeState> weak = state;
  return make<ListView>("targets", state->targets.size(), kEntryHeight,
                        [weak, targets = state->targets, &theme](std::size_t i) {
                          const std::shared_ptr<Target>& target = targets.at(i);
                          WidgetPtr item = entry(weak, target, theme);
                          // Known by its record, not its place: when entries before it go, an
                          // entry keeps its identity, and with it its focus and what screen
                          // readers know of it.
                          item->key =
                              std::to_string(reinterpret_cast<std::uintptr_t>(target.get()));
                          return item;
                        });
}

}  // namespace

Color _color(std::string_view status) {
  if (status == kStatusWatching) {
    return kGreen;
  }
  if (status == kStatusError) {
    return kRed;
  }
  if (status == kStatusWaiting) {
    return kAmber;
  }
  return kGrey;
}

Color chipColor(bool running) {
  return running ? kGreen : kGrey;
}

WidgetPtr buildHomeScreen(const std::shared_ptr<HomeState>& state, const Theme& theme) {
  const std::weak_ptr<HomeState> weak = state;
  auto run = [weak](auto action) {
    return [weak, action] {
      if (const auto alive = weak.lock()) {
        action(*alive);
      }
    };
  };
  std::vector<WidgetPtr> actions{
      make<Button>(ButtonKind::Filled, "ファイル追加", Icon::Plus,
                   run([](HomeState& s) { s._add().detach(); })),
      state->running ? make<Button>(ButtonKind::Outlined, "監視停止", std::nullopt,
                                    run([](HomeState& s) { s._stop(); }))
                     : make<Button>(ButtonKind::Outlined, "監視開始", std::nullopt,
                                    run([](HomeState& s) { s._start(); })),
      make<Button>(ButtonKind::Outlined, "通知テスト", std::nullopt,
                   run([](HomeState& s) { s._menu(MenuEntry::normal("test")).detach(); }))};

  FlexOptions column;
  column.axis = Axis::Vertical;
  column.crossAlignment = CrossAxisAlignment::Stretch;
  auto body = make<Flex>(
      column, std::vector<WidgetPtr>{
                  make<Padding>(EdgeInsets{16, 16, 16, 8}, make<Wrap>(8, 8, std::move(actions))),
                  make<Expanded>(watchList(state, theme))});
  return make<Screen>(
      kHomeTitle,
      std::vector<WidgetPtr>{
          make<Chip>(chipColor(state->running), state->running ? "監視中" : "停止中"),
          make<IconButton>(Icon::Gear, theme.colors.onSurfaceVariant, "設定",
                           run([](HomeState& s) { s._settings().detach(); }))},
      body);
}

}  // namespace tallowin::app
