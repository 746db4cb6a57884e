#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>

#include "app/components/notification_component.h"
#include "app/components/tray_component.h"
#include "app/components/window_component.h"
#include "app/file_dialog.h"
#include "app/screens/app_root.h"
#include "app/watch/file_system.h"
#include "app/watch/notifications.h"
#include "app/watch/status_queries.h"
#include "app/watch/store.h"
#include "runtime/loop.h"
#include "runtime/wall_clock.h"
#include "runtime/worker_pool.h"
#include "ui/ui.h"

namespace tallowin::app {

// The native components as the module reaches them.
struct ModuleComponents {
  NotificationComponent& notifications;
  TrayComponent& tray;
  WindowComponent& window;
};

// What the engine gives the module, and how the module's own components are made (tests
// replace them).
struct ModuleEnvironment {
  runtime::Loop& loop;
  // Threads for status queries, and the store's own: a save never waits behind a query.
  runtime::WorkerPool& workers;
  runtime::WorkerPool& saveWorkers;
  const runtime::WallClock& wallClock;
  ModuleComponents components;
  std::shared_ptr<ui::TextEngine> text;
  // The engine's frame scheduling and timers, for the toolkit.
  std::function<void()> scheduleFrame;
  ui::Ui::StartTimer startTimer;
  // Opens a file with its program when a notification is clicked.
  std::function<void(const std::string& path)> openFile;
  std::ostream& console;
  std::function<std::unique_ptr<FileDialog>()> makeFileDialog;
  std::function<FileSystem&()> standardDirectories;
};

// The application module: its component registration step, its entry, and the toolkit window
// that shows it.
class Module {
 public:
  explicit Module(ModuleEnvironment environment);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Installs the module's own components, the open-file dialog and then the standard-directories
  // service, each on its own: one that fails is reported on the console and the other goes on.
  void registerComponents();
  // The entry: the window component, then the notifications' set-up, then the application is
  // shown. A failing step ends the entry with its failure and shows nothing.
  runtime::Task<void> main();

  // The system announced a change of its time or time zone: times are read in the zone as it is
  // now (on screen, in notifications, in the settings file), and the screen is drawn anew.
  void timeZoneChanged();

  // The program is ending: the saves already started run to their end, for at most `limit`,
  // while no new one starts. Returns whether all ended; when some did not, says so through
  // `report` (one line), and the settings file keeps the last save that did end.
  bool finishStartedSaves(std::chrono::milliseconds limit,
                          const std::function<void(const std::string&)>& report);

  ui::Ui& ui() { return ui_; }
  // The main screen, once main() has shown the application.
  Home* home() { return home_.get(); }

 private:
  ui::WidgetPtr build();

  ModuleEnvironment env_;
  ui::Ui ui_;
  std::unique_ptr<FileDialog> fileDialog_;
  FileSystem* fileSystem_ = nullptr;
  std::unique_ptr<Notifications> notifications_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<StatusQueries> queries_;
  std::unique_ptr<Home> home_;
};

}  // namespace tallowin::app
