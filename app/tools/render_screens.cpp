// Draws the main window's screens to PNG without a window, in chosen states: for looking at them
// at any size and display scale, and for the README's picture.
//
//   tallowin_render_screens --state empty|watching|stopped [--dialog] [--width W] [--height H]
//                           [--scale S] [--font FILE] --out FILE.png
//
// Width and height are logical pixels; the PNG is scaled by S. "watching" shows five files, one
// in each status, one switched off and one on a deep path.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/screens/app_root.h"
#include "app/screens/home_screen.h"
#include "app/tools/inert_desktop.h"
#include "app/watch/home_state.h"
#include "app/watch/notifications.h"
#include "app/watch/store.h"
#include "runtime/virtual_loop.h"
#include "runtime/wall_clock.h"
#include "runtime/worker_pool.h"
#include "ui/scaffold.h"
#include "ui/ui.h"

using namespace tallowin;
using namespace tallowin::app;

namespace {

struct Options {
  std::string state = "watching";
  bool dialog = false;
  float width = 800;
  float height = 600;
  float scale = 1;
  std::string font = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  std::string out;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--dialog") {
      options.dialog = true;
      continue;
    }
    if (i + 1 >= argc) {
      return false;
    }
    const std::string value = argv[++i];
    char* end = nullptr;
    if (name == "--state") {
      options.state = value;
    } else if (name == "--out") {
      options.out = value;
    } else if (name == "--font") {
      options.font = value;
    } else if (name == "--width") {
      options.width = std::strtof(value.c_str(), &end);
    } else if (name == "--height") {
      options.height = std::strtof(value.c_str(), &end);
    } else if (name == "--scale") {
      options.scale = std::strtof(value.c_str(), &end);
    } else {
      return false;
    }
    if (end && *end != '\0') {
      return false;
    }
  }
  const bool knownState =
      options.state == "empty" || options.state == "watching" || options.state == "stopped";
  return knownState && !options.out.empty() && options.width > 0 && options.height > 0 &&
         options.scale > 0;
}

DateTime at(int hour, int minute, int second) {
  const auto time = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} +
                    std::chrono::hours{hour} + std::chrono::minutes{minute} +
                    std::chrono::seconds{second};
  return DateTime(
      std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count(),
      false);
}

void addSampleFiles(TargetList& targets) {
  struct Sample {
    const char* path;
    bool enabled;
    std::string_view status;
    bool examined;
  };
  const Sample samples[] = {
      {"\\\\fs01\\共有\\総務部\\月次連絡事項.xlsx", true, kStatusWatching, true},
      {"\\\\fs02\\営業\\週報_2026年12月.docx", true, kStatusError, true},
      {"C:\\Users\\tanaka\\Documents\\議事録.txt", true, kStatusWaiting, false},
      {"\\\\fs01\\共有\\経理部\\請求書一覧.pdf", false, kStatusWatching, true},
      {"\\\\fileserver-tokyo-01\\部署共有\\プロジェクト管理\\2026年度\\第3四半期\\定例会議\\"
       "議事録_最終版.docx",
       true, kStatusWatching, true},
  };
  int minute = 0;
  for (const Sample& sample : samples) {
    auto target = std::make_shared<Target>();
    target->path = sample.path;
    target->enabled = sample.enabled;
    target->status = std::string(sample.status);
    if (sample.examined) {
      target->modified = at(8, 30 + minute, 15);
      target->lastChecked = at(9, 41, 2 + minute);
    }
    minute += 7;
    targets.push_back(std::move(target));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s --state empty|watching|stopped [--dialog] [--width W] [--height H] "
                 "[--scale S] [--font FILE] --out FILE.png\n",
                 argv[0]);
    return 2;
  }
  try {
    runtime::VirtualLoop loop;
    runtime::LoopWallClock clock{loop, std::chrono::system_clock::now()};
    runtime::WorkerPool workers{runtime::WorkerPool::RunInline{}};
    Store store(loop, workers, systemFileSystem());  // never used: nothing is saved here
    tools::InertNotifications notificationComponent;
    tools::InertTray tray;
    tools::InertWindow window;
    NoFileDialog fileDialog;
    Notifications notifications(notificationComponent, nullptr);

    std::shared_ptr<HomeState> state;
    ui::Ui ui(App::theme(), ui::Font::fromFile(options.font), [&] {
      return ui::make<ui::AppRoot>(App::kTitle, buildHomeScreen(state, ui.theme()));
    });
    state = std::make_shared<HomeState>(
        HomeServices{loop, clock, store, nullptr, nullptr, [&ui] { ui.requestRedraw(); }},
        HomeDesktop{tray, window, notifications, fileDialog, ui});
    if (options.state != "empty") {
      addSampleFiles(state->targets);
    }
    state->running = options.state != "stopped";

    ui.resize(static_cast<int>(options.width * options.scale),
              static_cast<int>(options.height * options.scale), options.scale);
    ui.renderFrame();
    if (options.dialog) {
      state->_settings().detach();
      ui.renderFrame();
    }
    const bool written = ui.pixmap().writePng(options.out);
    loop.shutDown();
    if (!written) {
      std::fprintf(stderr, "cannot write %s\n", options.out.c_str());
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
