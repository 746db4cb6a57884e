// The library's entry; the host calls it with the registrar for "screen_info".
#include "screen_info/screen_info_component.h"
#include "tallowin/components.h"

void RegisterScreenInfoComponent(RegistrarHandle registrar) {
  using tallowin::components::ComponentGlue;
  using tallowin::components::ScreenInfoComponent;
  ComponentGlue<ScreenInfoComponent>::Register(TALLOWIN_SCREEN_INFO_COMPONENT_NAME, registrar,
                                               registrar);
}
