#include "notification/notification_component.h"

#include <shellapi.h>

#include "notification/balloon.h"
#include "shared/json_fields.h"
#include "shared/shell_icon.h"
#include "shared/wide_text.h"

namespace tallowin::components {

Outcome NotificationComponent::Setup(const nlohmann::json& argument) {
  // Balloons need no start-menu shortcut, so the shortcut policy asks nothing of us.
  if (!StringField(argument, "appName") || !StringField(argument, "shortcutPolicy")) {
    return Outcome::BadArgument("setup takes appName and shortcutPolicy texts");
  }
  set_up_ = true;
  return Outcome::Success(true);
}

Outcome NotificationComponent::Show(const nlohmann::json& argument) {
  const auto id = StringField(argument, "id");
  const auto title = StringField(argument, "title");
  const auto body = StringField(argument, "body");
  const auto silent = BoolField(argument, "silent");
  if (!id || !title || !body || !silent) {
    return Outcome::BadArgument("show takes id, title and body texts and a silent flag");
  }
  if (!set_up_) {
    return Outcome::Error("not_set_up", "setup has not succeeded");
  }
  const HWND owner = ::RegistrarMainWindow(registrar());
  if (owner == nullptr) {
    return Outcome::Error("refused", "there is no main window to carry the icon");
  }
  if (!EnsureShellIcon(owner) ||
      !ModifyShellIcon(BalloonData(owner, WideFromUtf8(*title), WideFromUtf8(*body), *silent))) {
    return Outcome::Error("refused", "the shell did not take the notification");
  }
  icon_owner_ = owner;
  last_shown_id_ = *id;
  return Outcome::Success();
}

bool NotificationComponent::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                          LRESULT* result) {
  if (message == WM_DESTROY) {
    if (icon_owner_ == window) {
      RemoveShellIcon(window);
      icon_owner_ = nullptr;
    }
    return false;
  }
  if (message == TaskbarCreatedMessage()) {
    if (icon_owner_ != nullptr) {
      EnsureShellIcon(icon_owner_);
    }
    return false;
  }
  const auto event = DecodeIconEvent(message, wparam, lparam);
  if (!event || event->code != NIN_BALLOONUSERCLICK) {
    return false;
  }
  if (last_shown_id_) {
    SendEvent(registrar(), "click", {{"id", *last_shown_id_}});
  }
  *result = 0;
  return true;
}

void NotificationComponent::End() {
  if (icon_owner_ != nullptr) {
    RemoveShellIcon(icon_owner_);
    icon_owner_ = nullptr;
  }
}

}  // namespace tallowin::components
