// The library's entry; the host calls it with the registrar for "window".
#include "tallowin/components.h"
#include "window/window_component.h"

void RegisterWindowComponent(RegistrarHandle registrar) {
  using tallowin::components::ComponentGlue;
  using tallowin::components::WindowComponent;
  ComponentGlue<WindowComponent>::Register(TALLOWIN_WINDOW_COMPONENT_NAME, registrar, registrar);
}
