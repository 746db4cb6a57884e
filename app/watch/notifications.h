#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/components/notification_component.h"
#include "app/watch/target.h"
#include "runtime/task.h"

namespace tallowin::app {

// The application's name on the desktop: in notifications and as the window's title.
inline constexpr const char* kApplicationName = "ヴェルカノ";

// The texts of the change notification for a record whose change was just accepted.
Notification changeNotification(const Target& target);
// The texts of the test notification.
Notification testNotification();

// The program's desktop notifications: set-up, the change and test notifications, and the click
// actions, each bound to its notification's identity while the notification can still be clicked.
class Notifications {
 public:
  // Windows' notification centre keeps the newest 20 notifications of a program (a balloon
  // replaces the one before), so only the newest 20 click actions can still be asked for.
  static constexpr std::size_t kKeptClickActions = 20;

  using OpenFile = std::function<void(const std::string& path)>;

  Notifications(NotificationComponent& component, OpenFile openFile);
  ~Notifications();
  Notifications(const Notifications&) = delete;
  Notifications& operator=(const Notifications&) = delete;

  // Sets the component up with the application's name; a failure of the request reaches the
  // caller, an answer of "not set up" makes every later show fail.
  runtime::Task<void> setup();
  // Shows the change notification; a click opens the record's file (its path at that moment).
  runtime::Task<void> showChange(std::shared_ptr<Target> target, bool silent);
  // Shows the test notification, which does nothing when clicked.
  runtime::Task<void> showTest(bool silent);

 private:
  void clicked(const std::string& identity);

  NotificationComponent& component_;
  OpenFile openFile_;
  // Identity and record of the newest change notifications, oldest first.
  std::deque<std::pair<std::string, std::shared_ptr<Target>>> clickActions_;
};

}  // namespace tallowin::app
