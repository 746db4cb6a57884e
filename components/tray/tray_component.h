// The program's notification-area icon: its image, its context menu and the mouse on it.
#ifndef TALLOWIN_COMPONENTS_TRAY_TRAY_COMPONENT_H
#define TALLOWIN_COMPONENTS_TRAY_TRAY_COMPONENT_H

#include <windows.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "shared/component_glue.h"
#include "shared/unique_handles.h"
#include "tray/context_menu.h"
#include "tray/popup_menu.h"

namespace tallowin::components {

class TrayComponent : public ComponentBase {
 public:
  TrayComponent(RegistrarHandle registrar, MenuPopup popup);

  Outcome SetIcon(const nlohmann::json& argument);
  Outcome SetContextMenu(const nlohmann::json& argument);

  static constexpr Method<TrayComponent> kMethods[] = {
      {"setIcon", &TrayComponent::SetIcon},
      {"setContextMenu", &TrayComponent::SetContextMenu},
  };

  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  void End();

 private:
  // Shared with an open menu: the menu's modal loop runs the engine's tasks, which may replace
  // the menu or end the component before the user has chosen.
  struct State {
    RegistrarHandle registrar = nullptr;
    MenuPopup popup;
    UniqueIcon image;
    // Where the image came from, read again when the notification area's scale changes.
    std::wstring image_file;
    std::shared_ptr<const ContextMenu> menu;
    // The window owning the icon, once this component put it up.
    HWND icon_owner = nullptr;
    bool ended = false;
  };

  // Reloads the image at the notification area's current icon size when the shell was given
  // another size; true when the shell should be given the image again.
  bool FitImageToTaskbar();
  static UniqueIcon LoadIconFile(const std::wstring& file, int side);
  static void OpenMenu(std::shared_ptr<State> state, HWND owner, POINT at);
  void SendMouseEvent(const char* event, const char* button) const;

  std::shared_ptr<State> state_;
};

// Registers the component with the popup step given.
void InstallTrayComponent(RegistrarHandle registrar, MenuPopup popup) noexcept;

}  // namespace tallowin::components

#endif
