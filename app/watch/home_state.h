#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/components/tray_component.h"
#include "app/components/window_component.h"
#include "app/file_dialog.h"
#include "app/watch/answer_round.h"
#include "app/watch/document_text.h"
#include "app/watch/file_system.h"
#include "app/watch/notifications.h"
#include "app/watch/settings_document.h"
#include "app/watch/store.h"
#include "app/watch/target.h"
#include "runtime/loop.h"
#include "runtime/task.h"
#include "runtime/wall_clock.h"

namespace tallowin::ui {
class Ui;
}

namespace tallowin::app {

struct SettingsWorkingCopy;

// What the monitor needs from the rest of the program, injected so tests can observe and fail it.
struct HomeServices {
  runtime::Loop& loop;
  const runtime::WallClock& wallClock;
  Store& store;
  // The file status query; with a limit it gives up with TimeLimitExceeded after it.
  std::function<runtime::Task<FileStatus>(const std::string& path,
                                          std::optional<runtime::Duration> limit)>
      queryStatus;
  // Raises the change notification for an accepted change instead of the desktop's notifications
  // (for tests of the monitor alone).
  std::function<runtime::Task<void>(std::shared_ptr<Target>)> notify;
  // Asks the main screen to rebuild; only called while it is shown.
  std::function<void()> requestRedraw;
  // The first queries of a pass, in bulk: asks for each path's status with the limit, the answer
  // filling its slot of the round. Without it, each is asked through queryStatus.
  std::function<void(const std::shared_ptr<AnswerRound>& round, std::vector<RoundQuery> queries,
                     runtime::Duration limit)>
      askRound = nullptr;
};

// The desktop around the main screen: the components it listens to and drives, the open-file
// dialog, and the toolkit window its dialogs open in.
struct HomeDesktop {
  TrayComponent& tray;
  WindowComponent& window;
  Notifications& notifications;
  FileDialog& fileDialog;
  ui::Ui& ui;
};

// The tray icon's file within the asset folder.
inline constexpr const char* kTrayIconPath = "windows/runner/resources/app_icon.ico";

// The tray's context menu, in order: show, start, stop, test, a separator, exit.
std::vector<MenuEntry> trayMenu();

// Thrown into a check pass whose watch list grew or shrank while it was suspended: the pass ends
// without visiting the rest, without saving and without redrawing (the handler that changed the
// list saves and redraws by itself).
class WatchListChanged : public std::runtime_error {
 public:
  WatchListChanged() : std::runtime_error("the watch list changed during a check pass") {}
};

// The main screen's state: the watch list, the settings and the change monitor. Owned through a
// shared pointer, so a pass in progress keeps it alive to its end.
class HomeState : public std::enable_shared_from_this<HomeState>,
                  public TrayListener,
                  public WindowListener {
 public:
  explicit HomeState(HomeServices services, std::optional<HomeDesktop> desktop = std::nullopt);
  ~HomeState() override;

  // Creation: listens to the tray and the window, then starts _init without waiting for it.
  void create();
  // Disposal: cancels the timer and stops listening. Nothing is saved.
  void dispose();
  // Loads the settings, puts the icon and its menu into the tray, starts monitoring, redraws.
  runtime::Task<void> _init();

  // The load step: reads the settings document into the state. A document whose values cannot
  // all be read keeps what is readable and has the store keep the original beside the next save.
  runtime::Task<void> load();

  // Starts monitoring: a new periodic timer (first tick one period from now) and a pass at once.
  void _start();
  // Stops monitoring; a pass in progress runs to its end.
  void _stop();
  // One check pass over the enabled records; returns at once when one is running or when stopped.
  runtime::Task<void> _check();
  // Writes the settings document as it is at the moment of the call.
  runtime::Task<void> _save();

  // Raises the change notification for a record whose change was just accepted.
  runtime::Task<void> _notify(std::shared_ptr<Target> target);
  // Shows the test notification.
  runtime::Task<void> _notifyTest();
  // Acts on a tray menu entry (or the main screen's test button) by its key.
  runtime::Task<void> _menu(MenuEntry entry);
  // Adds a file chosen in the open-file dialog, saves, redraws and asks for a pass.
  runtime::Task<void> _add();
  // Opens the settings dialog over the main screen; completes when it has closed. While one is
  // open, another request completes at once and opens nothing: two dialogs would hold two
  // working copies, and the lower one's would undo the upper one's choice when saved.
  runtime::Task<void> _settings();

  // The main screen's actions on one record (found by identity, so a stale screen cannot reach
  // a neighbour): switch it on or off, or remove it; each saves without waiting and redraws.
  void setEnabled(const std::shared_ptr<Target>& target, bool enabled);
  void remove(const std::shared_ptr<Target>& target);

  // TrayListener and WindowListener.
  void onTrayMenuItemClick(const MenuEntry& entry) override;
  void onWindowClose() override;

  // Whether the main screen shows this state; redraws are requested only while it does.
  void setMounted(bool mounted) { mounted_ = mounted; }
  bool mounted() const { return mounted_; }

  Store& store;
  TargetList targets;
  runtime::Timer timer;
  bool running = true;
  bool busy = false;
  bool sound = true;
  std::int64_t interval = 10;

  // The timer's period: a stored interval below 1 second runs at the default 10 seconds.
  runtime::Duration period() const;

 private:
  bool settingsOpen_ = false;
  void redrawIfMounted();
  runtime::Task<void> applySettings(SettingsWorkingCopy copy, std::function<void()> closeDialog);
  // What one record's examination found: the first answer, whether it differs from the accepted
  // values, the confirming answer 800 ms later, or the failure met on the way.
  struct Examination {
    DateTime startedAt = DateTime::notFound();
    std::optional<FileStatus> first;
    bool changed = false;
    std::optional<FileStatus> second;
    std::exception_ptr failure;
  };
  runtime::Task<Examination> examine(std::shared_ptr<Target> target,
                                     std::shared_ptr<HomeState> keepAlive);
  // The rest of an examination whose first answer differs: the second query 800 ms later.
  runtime::Task<Examination> confirm(std::string path, Examination found,
                                     std::shared_ptr<HomeState> keepAlive);
  // Asks the first queries into the round.
  void askFirst(const std::shared_ptr<AnswerRound>& round, std::vector<RoundQuery> queries);
  // Takes an examination's result into its record; true for an accepted change, which the walk
  // then notifies.
  static bool take(Target& target, const Examination& found);
  runtime::Task<void> notifyTaken(std::shared_ptr<Target> target);
  // The status for the failure being handled: waiting after a file-system error, else error.
  static void setFailureStatus(Target& target);
  HomeDesktop& desktop();

  HomeServices services_;
  std::optional<HomeDesktop> desktop_;
  DocumentText documentText_;
  bool mounted_ = true;
};

}  // namespace tallowin::app
