#include "tray/tray_component.h"

#include <shellapi.h>

#include "shared/display_dpi.h"
#include "shared/json_fields.h"
#include "shared/shell_icon.h"
#include "shared/wide_text.h"
#include "tallowin/components.h"
#include "tray/icon_path.h"

namespace tallowin::components {

TrayComponent::TrayComponent(RegistrarHandle registrar, MenuPopup popup)
    : ComponentBase(registrar), state_(std::make_shared<State>()) {
  state_->registrar = registrar;
  state_->popup = std::move(popup);
}

Outcome TrayComponent::SetIcon(const nlohmann::json& argument) {
  // The other fields (template image, position, size) mean nothing on Windows.
  const auto path = StringField(argument, "path");
  if (!path) {
    return Outcome::BadArgument("setIcon takes a path text");
  }
  const wchar_t* asset_folder = ::RegistrarAssetFolder(registrar());
  if (asset_folder == nullptr) {
    return Outcome::Error("icon_not_found", "the engine has no asset folder");
  }
  std::wstring file = IconFilePath(ExecutableFolder(), asset_folder, WideFromUtf8(*path));
  UniqueIcon image = LoadIconFile(file, SmallIconSide(TaskbarDpi()));
  if (!image) {
    return Outcome::Error("icon_not_found", "no icon at " + *path);
  }
  const HWND owner = ::RegistrarMainWindow(registrar());
  if (owner == nullptr) {
    return Outcome::Error("no_window", "there is no main window to own the icon");
  }
  // Kept even when the shell refuses it (not ready yet at sign-in): it is offered again when the
  // shell announces itself.
  const bool taken = PutShellIcon(owner, image.get());
  state_->image = std::move(image);
  state_->image_file = std::move(file);
  state_->icon_owner = owner;
  if (!taken) {
    return Outcome::Error("refused", "the shell did not take the icon");
  }
  return Outcome::Success();
}

Outcome TrayComponent::SetContextMenu(const nlohmann::json& argument) {
  const auto found = argument.find("entries");
  auto entries = found == argument.end() ? std::nullopt : ParseMenuEntries(*found);
  if (!entries) {
    return Outcome::BadArgument("setContextMenu takes an array of menu entries");
  }
  auto menu = ContextMenu::Build(std::move(*entries));
  if (!menu) {
    return Outcome::Error("refused", "the menu could not be made");
  }
  // The menu is reached through the icon, so it needs one even before an image was set.
  const HWND owner = ::RegistrarMainWindow(registrar());
  if (owner == nullptr) {
    return Outcome::Error("no_window", "there is no main window to own the icon");
  }
  // The menu is kept whatever the shell answers, and so is the wish for an icon: both come back
  // when the shell announces itself.
  state_->menu = std::make_shared<const ContextMenu>(std::move(*menu));
  state_->icon_owner = owner;
  if (!ShellIconShown(owner) && !EnsureShellIcon(owner)) {
    return Outcome::Error("refused", "the shell did not take the icon");
  }
  return Outcome::Success();
}

bool TrayComponent::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                  LRESULT* result) {
  if (message == WM_DESTROY) {
    if (state_->icon_owner == window) {
      RemoveShellIcon(window);
      state_->icon_owner = nullptr;
    }
    return false;
  }
  if (message == TaskbarCreatedMessage()) {
    if (state_->icon_owner != nullptr) {
      FitImageToTaskbar();
      if (state_->image) {
        PutShellIcon(state_->icon_owner, state_->image.get());
      } else {
        EnsureShellIcon(state_->icon_owner);
      }
    }
    return false;
  }
  // The notification area's scale may have changed: a new DPI for the window's monitor, a new
  // display layout, or a new scale for all (announced as a setting).
  if (message == WM_DPICHANGED || message == WM_DISPLAYCHANGE || message == WM_SETTINGCHANGE) {
    if (state_->icon_owner != nullptr && ShellIconShown(state_->icon_owner) &&
        FitImageToTaskbar()) {
      if (state_->image) {
        PutShellIcon(state_->icon_owner, state_->image.get());
      } else {
        PutDefaultShellIcon(state_->icon_owner);
      }
    }
    return false;
  }
  const auto event = DecodeIconEvent(message, wparam, lparam);
  if (!event) {
    return false;
  }
  bool opens_menu = false;
  switch (event->code) {
    case WM_LBUTTONDOWN:
      SendMouseEvent("mouseDown", "left");
      break;
    case WM_LBUTTONUP:
      SendMouseEvent("mouseUp", "left");
      break;
    case WM_RBUTTONDOWN:
      SendMouseEvent("mouseDown", "right");
      break;
    case WM_RBUTTONUP:
      SendMouseEvent("mouseUp", "right");
      // Version 4 follows a right click with WM_CONTEXTMENU.
      opens_menu = !event->version_4;
      break;
    case WM_CONTEXTMENU:
    case NIN_KEYSELECT:
      opens_menu = true;
      break;
    default:
      return false;
  }
  *result = 0;
  if (opens_menu) {
    // This component may be gone once the menu closes: nothing of it is touched afterwards.
    OpenMenu(state_, window, event->anchor);
  }
  return true;
}

bool TrayComponent::FitImageToTaskbar() {
  const int side = SmallIconSide(TaskbarDpi());
  if (!state_->image) {
    // The program's own image, which the shell icon is given at its current size.
    return ShellIconSide(state_->icon_owner) != side;
  }
  if (ShellIconSide(state_->icon_owner) == side) {
    return false;
  }
  // Read again from its file: the file's own image for that size where it has one, rather than
  // a stretched copy of the old one.
  if (UniqueIcon image = LoadIconFile(state_->image_file, side)) {
    state_->image = std::move(image);
  }
  return true;
}

UniqueIcon TrayComponent::LoadIconFile(const std::wstring& file, int side) {
  return UniqueIcon(static_cast<HICON>(
      ::LoadImageW(nullptr, file.c_str(), IMAGE_ICON, side, side, LR_LOADFROMFILE)));
}

void TrayComponent::End() {
  state_->ended = true;
  if (state_->icon_owner != nullptr) {
    RemoveShellIcon(state_->icon_owner);
    state_->icon_owner = nullptr;
  }
  state_->menu.reset();
  state_->image.reset();
}

void TrayComponent::OpenMenu(std::shared_ptr<State> state, HWND owner, POINT at) {
  const std::shared_ptr<const ContextMenu> menu = state->menu;
  if (!menu) {
    return;
  }
  // The menu only closes on a click elsewhere when its owner is in the foreground and gets a
  // message after it.
  ::SetForegroundWindow(owner);
  const UINT command = state->popup(menu->handle(), owner, at);
  ::PostMessageW(owner, WM_NULL, 0, 0);
  if (state->ended || command == 0 || !state->menu) {
    return;
  }
  // Matched against the menu set last, which may have replaced the one shown.
  if (const MenuEntry* entry = state->menu->EntryWithId(command)) {
    SendEvent(state->registrar, "menuItemClick", {{"id", entry->id}});
  }
}

void TrayComponent::SendMouseEvent(const char* event, const char* button) const {
  SendEvent(registrar(), event, {{"button", button}});
}

void InstallTrayComponent(RegistrarHandle registrar, MenuPopup popup) noexcept {
  ComponentGlue<TrayComponent>::Register(TALLOWIN_TRAY_COMPONENT_NAME, registrar, registrar,
                                         std::move(popup));
}

}  // namespace tallowin::components
