// Times whole frames of the sample main screen with 100 watched files with the platform's text
// engine, where Google Benchmark is not built (the Windows build under Wine): the first frame
// (fonts read, nothing cached) and the median of later full redraws, at 100 and 200 percent.
//   tallowin_frame_timing [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/tools/sample_screens.h"
#include "ui/ui.h"

using namespace tallowin::ui;
using Clock = std::chrono::steady_clock;

namespace {

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const Theme theme = Theme::light(Color::rgb(0x1e6fd9));
  for (const float scale : {1.0f, 2.0f}) {
    const auto start = Clock::now();
    Ui ui(theme, makeTextEngine(), [&theme] { return samples::mainScreen(theme, 100); });
    ui.resize(static_cast<int>(1280 * scale), static_cast<int>(720 * scale), scale);
    ui.renderFrame();
    const double first = millisecondsSince(start);
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
      const auto frameStart = Clock::now();
      ui.requestRedraw();
      ui.renderFrame();
      times.push_back(millisecondsSince(frameStart));
    }
    std::sort(times.begin(), times.end());
    std::printf("scale %.0f%%: first frame %.1f ms, full frame median %.2f ms (of %d)\n",
                scale * 100, first, times[times.size() / 2], frames);
  }
  return 0;
}
