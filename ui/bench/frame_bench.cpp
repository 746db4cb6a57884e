// A whole frame of the sample main screen (build, layout, paint) against clearing the same
// buffer, with a short and a very long watch list.
#include <benchmark/benchmark.h>

#include <string>

#include "ui/tools/sample_screens.h"
#include "ui/ui.h"

using namespace tallowin::ui;

namespace {

const Theme& theme() {
  static const Theme light = Theme::light(Color::rgb(0x1e6fd9));
  return light;
}

std::shared_ptr<TextEngine> font() {
  static const std::shared_ptr<TextEngine> engine = makeTextEngine();
  return engine;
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
  Ui ui(theme(), font(), [entries] { return samples::mainScreen(theme(), entries); });
  ui.resize(static_cast<int>(1280 * scale), static_cast<int>(720 * scale), scale);
  ui.renderFrame();  // warms the glyph cache, as the first frame of a run does
  for (auto _ : state) {
    ui.requestRedraw();
    benchmark::DoNotOptimize(ui.renderFrame().data());
  }
}
BENCHMARK(BM_MainScreenFrame)
    ->Args({100, 10})
    ->Args({100, 100})
    ->Args({100, 100000})
    ->Args({200, 10})
    ->Args({200, 100})
    ->Args({200, 100000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The pointer moving between two buttons: each frame repaints only the two buttons.
void BM_HoverFrame(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0)) / 100;
  Ui ui(theme(), font(), [] { return samples::mainScreen(theme(), 10); });
  ui.resize(static_cast<int>(1280 * scale), static_cast<int>(720 * scale), scale);
  ui.renderFrame();
  const Point first{60 * scale, 100 * scale};
  const Point second{220 * scale, 100 * scale};
  bool onFirst = false;
  for (auto _ : state) {
    onFirst = !onFirst;
    ui.pointerMove(onFirst ? first : second);
    benchmark::DoNotOptimize(ui.renderFrame().data());
  }
}
BENCHMARK(BM_HoverFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
