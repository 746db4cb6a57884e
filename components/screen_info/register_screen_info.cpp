// The library's entry; the host calls it with the registrar for "screen_info".
#include <memory>

#include "screen_info/screen_info_component.h"
#include "tallowin/components.h"

void RegisterScreenInfoComponent(RegistrarHandle registrar) {
  using tallowin::components::ComponentGlue;
  using tallowin::components::ScreenInfoComponent;
  try {
    ComponentGlue<ScreenInfoComponent>::Install(registrar,
                                                std::make_unique<ScreenInfoComponent>(registrar));
  } catch (...) {
    // Without memory for the component it stays unregistered; the engine answers unavailable.
  }
}
