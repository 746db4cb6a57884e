// Notifications as balloons on the program's notification-area icon.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_NOTIFICATION_COMPONENT_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_NOTIFICATION_COMPONENT_H

#include <windows.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shared/component_glue.h"

namespace tallowin::components {

class NotificationComponent : public ComponentBase {
 public:
  using ComponentBase::ComponentBase;

  Outcome Setup(const nlohmann::json& argument);
  Outcome Show(const nlohmann::json& argument);

  static constexpr Method<NotificationComponent> kMethods[] = {
      {"setup", &NotificationComponent::Setup},
      {"show", &NotificationComponent::Show},
  };

  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  void End();

 private:
  bool set_up_ = false;
  // The window whose icon carries the balloons, once one was shown.
  HWND icon_owner_ = nullptr;
  // Balloons replace each other, so a click is on the one shown last.
  std::optional<std::string> last_shown_id_;
};

}  // namespace tallowin::components

#endif
