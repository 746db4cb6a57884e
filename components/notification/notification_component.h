// Notifications as toasts where Windows has them (Windows 10 and 11), else as balloons on the
// program's notification-area icon; the choice is made once, at set-up.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_NOTIFICATION_COMPONENT_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_NOTIFICATION_COMPONENT_H

#include <windows.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "notification/toast_activator.h"
#include "notification/toast_channel.h"
#include "notification/toast_clicks.h"
#include "shared/component_glue.h"

namespace tallowin::components {

class NotificationComponent : public ComponentBase {
 public:
  explicit NotificationComponent(RegistrarHandle registrar);

  Outcome Setup(const nlohmann::json& argument);
  Outcome Show(const nlohmann::json& argument);

  static constexpr Method<NotificationComponent> kMethods[] = {
      {"setup", &NotificationComponent::Setup},
      {"show", &NotificationComponent::Show},
  };

  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  void End();

 private:
  // Sets up toasts for the program's identity; false where they cannot work here.
  bool SetUpToasts(const std::string& app_name, const std::string& shortcut_policy);
  // Writes, once until toasts are shown again, why Windows does not show them.
  void ReportToastsOff(int setting);
  Outcome ShowBalloon(const std::string& id, const std::string& title, const std::string& body,
                      bool silent);

  std::optional<bool> set_up_;
  std::shared_ptr<ToastClicks> clicks_;
  // Both set when notifications are toasts.
  std::unique_ptr<ToastChannel> toasts_;
  std::unique_ptr<ToastActivator> activator_;
  // Whether the debug output already says that toasts are off.
  bool toasts_off_reported_ = false;
  // The window whose icon carries the balloons, once one was shown.
  HWND icon_owner_ = nullptr;
  // Balloons replace each other, so a click is on the one shown last.
  std::optional<std::string> last_shown_id_;
};

}  // namespace tallowin::components

#endif
