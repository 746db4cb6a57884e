// A whole frame of a main-screen-shaped tree (build, layout, paint) against clearing the same
// buffer, with a short and a very long watch list.
#include <benchmark/benchmark.h>

#include <string>

#include "ui/button.h"
#include "ui/controls.h"
#include "ui/list_view.h"
#include "ui/ui.h"

using namespace tallowin::ui;

namespace {

const Theme& theme() {
  static const Theme light = Theme::light(Color::rgb(0x1e6fd9));
  return light;
}

std::shared_ptr<Font> font() {
  static const std::shared_ptr<Font> loaded =
      Font::fromFile("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  return loaded;
}

// A header with title, chip and gear; a row of actions; a list of entries, each with a switch, a
// name, a three-line subtitle, a status and a delete button.
WidgetPtr mainScreen(std::size_t entries) {
  const ColorScheme& c = theme().colors;
  TextStyle title;
  title.size = 22;
  title.color = c.onSurface;
  TextStyle name;
  name.size = 16;
  name.color = c.onSurface;
  TextStyle detail;
  detail.size = 13;
  detail.color = c.onSurfaceVariant;
  FlexOptions row;
  row.spacing = 12;
  FlexOptions column;
  column.axis = Axis::Vertical;
  column.crossAlignment = CrossAxisAlignment::Stretch;
  FlexOptions entryColumn = column;
  entryColumn.mainAlignment = MainAxisAlignment::Center;

  auto header = make<DecoratedBox>(
      BoxDecoration{c.surfaceContainer},
      make<Padding>(
          EdgeInsets::symmetric(16, 12),
          make<Flex>(row, std::vector<WidgetPtr>{
                              make<Expanded>(make<Text>("共有ファイル監視", title, 1)),
                              make<Chip>(Color::rgb(0x2e7d32), "監視中"),
                              make<IconButton>(Icon::Gear, c.onSurfaceVariant, "設定", [] {})})));
  auto actions = make<Padding>(
      EdgeInsets::all(16),
      make<Wrap>(12, 8,
                 std::vector<WidgetPtr>{
                     make<Button>(ButtonKind::Filled, "ファイルを追加", Icon::Plus, [] {}),
                     make<Button>(ButtonKind::Outlined, "監視停止", std::nullopt, [] {}),
                     make<Button>(ButtonKind::Outlined, "通知テスト", std::nullopt, [] {})}));
  auto list = make<ListView>("targets", entries, 96, [=](std::size_t i) {
    return make<Padding>(
        EdgeInsets::symmetric(16, 8),
        make<Flex>(
            row,
            std::vector<WidgetPtr>{
                make<Switch>(true, [](bool) {}),
                make<Expanded>(make<Flex>(
                    entryColumn,
                    std::vector<WidgetPtr>{
                        make<Text>("report-" + std::to_string(i) + ".xlsx", name, 1),
                        make<Text>("\\\\fs01\\share\\部署\\report-" + std::to_string(i) +
                                       ".xlsx\n更新: 2026/12/15 09:30:15\n確認: 09:41:02",
                                   detail, 3)})),
                make<Text>("正常監視中", detail, 1),
                make<IconButton>(Icon::DeleteOutline, c.onSurfaceVariant, "登録解除", [] {})}));
  });
  return make<Flex>(column, std::vector<WidgetPtr>{header, actions, make<Expanded>(list)});
}

void BM_ClearBuffer(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0)) / 100;
  Pixmap pixmap(static_cast<int>(1280 * scale), static_cast<int>(720 * scale));
  for (auto _ : state) {
    pixmap.clear(theme().colors.surface);
    benchmark::DoNotOptimize(pixmap.data());
  }
}
BENCHMARK(BM_ClearBuffer)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// range(0): scale in percent (1280x720 logical); range(1): list entries.
void BM_MainScreenFrame(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0)) / 100;
  const auto entries = static_cast<std::size_t>(state.range(1));
  Ui ui(theme(), font(), [entries] { return mainScreen(entries); });
  ui.resize(static_cast<int>(1280 * scale), static_cast<int>(720 * scale), scale);
  ui.renderFrame();  // warms the glyph cache, as the first frame of a run does
  for (auto _ : state) {
    ui.requestRedraw();
    benchmark::DoNotOptimize(ui.renderFrame().data());
  }
}
BENCHMARK(BM_MainScreenFrame)
    ->Args({100, 10})
    ->Args({100, 100000})
    ->Args({200, 10})
    ->Args({200, 100000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
