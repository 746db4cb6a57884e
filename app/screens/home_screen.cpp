#include "app/screens/home_screen.h"

#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/controls.h"
#include "ui/list_entry.h"
#include "ui/list_view.h"
#include "ui/path_text.h"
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

// Under the name: the path on one line (shortened in its middle when long, so the file's name and
// the times below always show), the last modification time and the time of the last check.
WidgetPtr subtitle(const Target& target, const Theme& theme) {
  TextStyle style;
  style.size = theme.bodyMedium;
  style.color = theme.colors.onSurfaceVariant;
  style.lineHeight = 1.35f;
  const std::string modified =
      target.modified ? target.modified->format("yyyy/MM/dd HH:mm:ss") : "未取得";
  const std::string checked = target.lastChecked ? target.lastChecked->format("HH:mm:ss") : "—";
  FlexOptions column;
  column.axis = Axis::Vertical;
  column.crossAlignment = CrossAxisAlignment::Stretch;
  column.mainSize = MainAxisSize::Min;
  return make<Flex>(column, std::vector<WidgetPtr>{
                                make<PathText>(target.path, style),
                                make<Text>("最終更新: " + modified, style, 1),
                                make<Text>("最終監視: " + checked, style, 1),
                            });
}

WidgetPtr entry(const std::weak_ptr<HomeState>& weak, const std::shared_ptr<Target>& target,
                const Theme& theme) {
  TextStyle status;
  status.size = theme.labelLarge;
  status.weight = FontWeight::Medium;
  // In high contrast every text is in the system's text colour; the status says itself in words.
  status.color = theme.highContrast ? theme.colors.onSurface : _color(target->status);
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
  // Screen readers hear which file a control acts on.
  const std::string name = target->name();
  auto row = make<ListEntry>(
      make<Switch>(target->enabled, onSwitch, name + " を監視"), name, subtitle(*target, theme),
      make<Flex>(trailing, std::vector<WidgetPtr>{
                               make<Text>(target->status, status, 1),
                               make<IconButton>(Icon::DeleteOutline, theme.colors.onSurfaceVariant,
                                                "登録解除: " + name, onDelete, "登録解除")}));
  // Keyed by its record: when an entry goes, the focus on it does not pass to the entry that
  // takes its place.
  row->key = "file:" + target->path;
  return row;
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
                          return entry(weak, targets.at(i), theme);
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
          make<Chip>(theme.highContrast ? theme.colors.onSurface : chipColor(state->running),
                     state->running ? "監視中" : "停止中"),
          make<IconButton>(Icon::Gear, theme.colors.onSurfaceVariant, "設定",
                           run([](HomeState& s) { s._settings().detach(); }))},
      body);
}

}  // namespace tallowin::app
