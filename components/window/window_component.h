// Control of the program's main window, and its close request reported instead of carried out.
#ifndef TALLOWIN_COMPONENTS_WINDOW_WINDOW_COMPONENT_H
#define TALLOWIN_COMPONENTS_WINDOW_WINDOW_COMPONENT_H

#include <windows.h>

#include <nlohmann/json.hpp>

#include "shared/component_glue.h"

namespace tallowin::components {

// Keeps no window handle of its own: the requests that act on the main window ask the registrar
// for it each time and answer no_window while there is none.
class WindowComponent : public ComponentBase {
 public:
  using ComponentBase::ComponentBase;

  Outcome Initialize(const nlohmann::json& argument);
  Outcome IsMinimized(const nlohmann::json& argument);
  Outcome Restore(const nlohmann::json& argument);
  Outcome Show(const nlohmann::json& argument);
  Outcome Hide(const nlohmann::json& argument);
  Outcome Focus(const nlohmann::json& argument);
  // The window is still there when this returns; it is destroyed once the reply has gone.
  Outcome Destroy(const nlohmann::json& argument);

  // Requests are matched by these names, and a name not listed is answered with unknown_method.
  static constexpr Method<WindowComponent> kMethods[] = {
      {"initialize", &WindowComponent::Initialize},
      {"isMinimized", &WindowComponent::IsMinimized},
      {"restore", &WindowComponent::Restore},
      {"show", &WindowComponent::Show},
      {"hide", &WindowComponent::Hide},
      {"focus", &WindowComponent::Focus},
      {"destroy", &WindowComponent::Destroy},
  };

  // Handles only WM_CLOSE, and only while the window has a shell icon; *result is written just in
  // that case.
  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
};

}  // namespace tallowin::components

#endif
