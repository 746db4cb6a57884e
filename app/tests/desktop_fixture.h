#pragma once

// The main screen's state with its whole desktop faked: components, dialog, disk and settings
// file in memory, a toolkit window, all on a virtual clock.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/app_root.h"
#include "app/screens/home_screen.h"
#include "app/watch/home_state.h"
#include "app/watch/notifications.h"
#include "fake_desktop.h"
#include "memory_file_system.h"
#include "recording_text_engine.h"
#include "runtime/tests/test_support.h"
#include "runtime/virtual_loop.h"
#include "runtime/wall_clock.h"
#include "runtime/worker_pool.h"
#include "ui/scaffold.h"
#include "ui/tests/test_font.h"
#include "ui/ui.h"

namespace tallowin::app::testing {

// The platform's text engine, recording what the screens draw with it.
inline std::shared_ptr<RecordingTextEngine> testText() {
  static const auto text = std::make_shared<RecordingTextEngine>(testTextEngine());
  return text;
}

class DesktopFixture {
 public:
  DesktopFixture() {
    ui.resize(800, 600, 1);
    state = std::make_shared<HomeState>(
        HomeServices{loop, clock, store,
                     [this](const std::string& path, std::optional<runtime::Duration>) {
                       return status(path);
                     },
                     nullptr, [this] { ++redraws; }},
        HomeDesktop{tray, window, notifications, fileDialog, ui});
  }
  ~DesktopFixture() {
    state->dispose();
    loop.shutDown();
  }

  // Runs the loop until nothing is left to do now and gives the task's result.
  template <typename T>
  T finish(runtime::Task<T> task) {
    loop.runUntilIdle();
    return resultOf(task);
  }

  std::string settingsFile() const {
    auto found = fs.files.find(MemoryFileSystem::kSettings);
    return found == fs.files.end() ? "" : found->second;
  }
  bool logHas(const std::string& entry) const {
    return std::find(log.begin(), log.end(), entry) != log.end();
  }

  Log log;
  runtime::VirtualLoop loop;
  runtime::LoopWallClock clock{
      loop, std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + std::chrono::hours{9}};
  MemoryFileSystem fs;
  runtime::WorkerPool pool{runtime::WorkerPool::RunInline{}};
  Store store{loop, pool, fs};
  FakeNotifications notificationComponent{log};
  FakeTray tray{log};
  FakeWindow window{log};
  FakeFileDialog fileDialog{loop};
  std::vector<std::string> opened;  // files opened by notification clicks
  Notifications notifications{notificationComponent,
                              [this](const std::string& path) { opened.push_back(path); }};
  int redraws = 0;
  // What the status queries answer, by path (not found when absent), and how long they take.
  std::map<std::string, FileStatus> disk;
  runtime::Duration queryTime{};
  // The toolkit window shows the main screen under the application's root, as the module does.
  ui::Ui ui{ui::Theme::light(ui::Color::rgb(0x1e6fd9)), testText(), [this] {
              return ui::make<ui::AppRoot>(App::kTitle, buildHomeScreen(state, ui.theme()));
            }};
  std::shared_ptr<HomeState> state;

 private:
  runtime::Task<FileStatus> status(std::string path) {
    log.push_back("query " + path);
    if (queryTime > runtime::Duration::zero()) {
      co_await loop.sleep(queryTime);
    }
    const auto found = disk.find(path);
    co_return found == disk.end() ? FileStatus{DateTime::notFound(), -1} : found->second;
  }
};

}  // namespace tallowin::app::testing
