#pragma once

#include <functional>
#include <string>

#include "runtime/task.h"

namespace tallowin::app {

// A desktop notification as the notification component takes it.
struct Notification {
  std::string identity;  // from newIdentity(): routes a click back to this notification
  std::string title;
  std::string body;  // lines separated by "\n"
  bool silent = false;
};

// The notification component as the module uses it (a proxy of the native component; tests use
// a fake).
class NotificationComponent {
 public:
  virtual ~NotificationComponent() = default;

  // Sets the component up for the application; answers whether it is set up.
  virtual runtime::Task<bool> setup(std::string applicationName, std::string shortcutPolicy) = 0;
  // An identity no other notification has, of this run or of any other.
  virtual std::string newIdentity() = 0;
  // Completes when the desktop has taken the notification; throws ComponentError when the
  // component is not set up or the desktop refuses it.
  virtual runtime::Task<void> show(Notification notification) = 0;
  // Called on the loop with the identity of each clicked notification.
  virtual void setClickHandler(std::function<void(const std::string& identity)> handler) = 0;
};

}  // namespace tallowin::app
