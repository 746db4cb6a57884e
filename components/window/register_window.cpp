// The library's entry; the host calls it with the registrar for "window".
#include <memory>

#include "tallowin/components.h"
#include "window/window_component.h"

void RegisterWindowComponent(RegistrarHandle registrar) {
  using tallowin::components::ComponentGlue;
  using tallowin::components::WindowComponent;
  try {
    ComponentGlue<WindowComponent>::Install(registrar,
                                            std::make_unique<WindowComponent>(registrar));
  } catch (...) {
    // Without memory for the component it stays unregistered; the engine answers unavailable.
  }
}
