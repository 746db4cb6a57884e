#include "notification/notification_component.h"

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <utility>

#include "notification/app_identity.h"
#include "notification/balloon.h"
#include "notification/toast_api.h"
#include "notification/toast_xml.h"
#include "shared/json_fields.h"
#include "shared/shell_icon.h"
#include "shared/wide_text.h"

namespace tallowin::components {

namespace {

// Who turned the program's toasts off, and where the user turns them back on.
std::string ToastsOffText(int setting) {
  std::string who;
  switch (setting) {
    case toast_api::kNotificationSettingDisabledForApplication:
      who = "the user turned them off for this program";
      break;
    case toast_api::kNotificationSettingDisabledForUser:
      who = "the user turned off all notifications";
      break;
    case toast_api::kNotificationSettingDisabledByGroupPolicy:
      who = "a group policy turned them off";
      break;
    case toast_api::kNotificationSettingDisabledByManifest:
      who = "the program's manifest turns them off";
      break;
    default:
      who = "Windows answers setting " + std::to_string(setting);
      break;
  }
  return "Windows does not show the notifications (" + who +
         "); Settings > System > Notifications turns them on";
}

}  // namespace

NotificationComponent::NotificationComponent(RegistrarHandle registrar)
    : ComponentBase(registrar), clicks_(std::make_shared<ToastClicks>(registrar)) {}

Outcome NotificationComponent::Setup(const nlohmann::json& argument) {
  const auto app_name = StringField(argument, "appName");
  const auto shortcut_policy = StringField(argument, "shortcutPolicy");
  if (!app_name || !shortcut_policy) {
    return Outcome::BadArgument("setup takes appName and shortcutPolicy texts");
  }
  // Done once: a second call answers as the first did.
  if (!set_up_) {
    // Balloons need nothing set up, so set-up succeeds with or without toasts.
    SetUpToasts(*app_name, *shortcut_policy);
    set_up_ = true;
  }
  return Outcome::Success(*set_up_);
}

bool NotificationComponent::SetUpToasts(const std::string& app_name,
                                        const std::string& shortcut_policy) {
  // Windows files the program's windows and notifications under its identity either way.
  SetProcessAppId();
  const std::wstring exe = ExecutablePath();
  const auto shortcut = StartMenuShortcutPath(WideFromUtf8(app_name));
  if (exe.empty() || !shortcut) {
    return false;
  }
  // A program without a package shows toasts only through a Start-menu shortcut that carries its
  // identity, named as the toasts' sender; Windows looks for it when the notifier is made, so it
  // is made (or repaired, for "requireCreate") first. Otherwise one must already be right.
  // A per-machine installation's shortcut in the all-users Start menu serves every user: no
  // user gets a second one (it would show twice and outlive the installation's removal).
  const auto prepare_identity = [&] {
    const bool shortcut_right = [&] {
      if (AllUsersShortcutWorks(WideFromUtf8(app_name), exe)) {
        return true;
      }
      if (shortcut_policy == "requireCreate") {
        return EnsureShortcut(*shortcut, exe);
      }
      const auto facts = ReadShortcut(*shortcut);
      return facts && facts->app_id == kAppUserModelId;
    }();
    return shortcut_right && RegisterActivatorServer(exe);
  };
  const std::weak_ptr<ToastClicks> clicks = clicks_;
  auto channel = ToastChannel::Open(
      kAppUserModelId,
      [clicks](const std::string& identity) {
        if (const auto alive = clicks.lock()) {
          alive->FromToast(identity);
        }
      },
      prepare_identity);
  if (!channel) {
    return false;
  }
  auto activator =
      ToastActivator::Register(kToastActivatorClsid, [clicks](const std::wstring& argument) {
        if (const auto alive = clicks.lock()) {
          alive->FromActivator(argument);
        }
      });
  if (!activator) {
    return false;
  }
  toasts_ = std::move(channel);
  activator_ = std::move(activator);
  return true;
}

Outcome NotificationComponent::Show(const nlohmann::json& argument) {
  const auto id = StringField(argument, "id");
  const auto title = StringField(argument, "title");
  const auto body = StringField(argument, "body");
  const auto silent = BoolField(argument, "silent");
  if (!id || !title || !body || !silent) {
    return Outcome::BadArgument("show takes id, title and body texts and a silent flag");
  }
  if (!set_up_.value_or(false)) {
    return Outcome::Error("not_set_up", "setup has not succeeded");
  }
  if (!toasts_) {
    return ShowBalloon(*id, *title, *body, *silent);
  }
  // Windows takes a toast the user turned off without a word and shows nothing: such a
  // notification fails as a refused one does.
  if (const int setting = toasts_->Setting(); setting != toast_api::kNotificationSettingEnabled) {
    ReportToastsOff(setting);
    return Outcome::Error("disabled", ToastsOffText(setting));
  }
  toasts_off_reported_ = false;
  const std::wstring xml =
      ToastXml(WideFromUtf8(*id), WideFromUtf8(*title), WideFromUtf8(*body), *silent);
  // Known before it shows: a click may come at once.
  clicks_->Remember(*id);
  if (const HRESULT error = toasts_->Show(*id, xml); FAILED(error)) {
    clicks_->Forget(*id);
    char text[80];
    std::snprintf(text, sizeof text, "the toast was not shown (error 0x%08lX)",
                  static_cast<unsigned long>(error));
    return Outcome::Error("refused", text);
  }
  return Outcome::Success();
}

void NotificationComponent::ReportToastsOff(int setting) {
  // Once until they are on again: a file that changes every pass would fill the output.
  if (std::exchange(toasts_off_reported_, true)) {
    return;
  }
  const std::string line = "Tallowin: " + ToastsOffText(setting) + "\n";
  ::OutputDebugStringW(WideFromUtf8(line).c_str());
}

Outcome NotificationComponent::ShowBalloon(const std::string& id, const std::string& title,
                                           const std::string& body, bool silent) {
  const HWND owner = ::RegistrarMainWindow(registrar());
  if (owner == nullptr) {
    return Outcome::Error("refused", "there is no main window to carry the icon");
  }
  if (!EnsureShellIcon(owner) ||
      !ModifyShellIcon(BalloonData(owner, WideFromUtf8(title), WideFromUtf8(body), silent))) {
    return Outcome::Error("refused", "the shell did not take the notification");
  }
  icon_owner_ = owner;
  last_shown_id_ = id;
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
  // The toasts' clicks end with the program: they are taken from the notification centre.
  clicks_->Stop();
  activator_.reset();
  if (toasts_) {
    toasts_->Close();
    toasts_.reset();
  }
  if (icon_owner_ != nullptr) {
    RemoveShellIcon(icon_owner_);
    icon_owner_ = nullptr;
  }
}

}  // namespace tallowin::components
