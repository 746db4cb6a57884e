/*
 * Registers components by walking a table that pairs a registration name with a function, which
 * receives the registrar made for that name.
 */
#include "host/native_components.h"

#include "host/engine_objects.h"
#include "tallowin/components.h"

namespace tallowin::host {

namespace {

struct NativeComponent {
  const char* registration_name;
  void (*register_component)(RegistrarHandle registrar);
};

}  // namespace

void RegisterNativeComponents(const HostedEngine& engine) {
  // Imported functions: their addresses are known only once the program is loaded.
  const NativeComponent native_components[] = {
      {TALLOWIN_NOTIFICATION_COMPONENT_NAME, &::RegisterNotificationComponent},
      {TALLOWIN_SCREEN_INFO_COMPONENT_NAME, &::RegisterScreenInfoComponent},
      {TALLOWIN_TRAY_COMPONENT_NAME, &::RegisterTrayComponent},
      {TALLOWIN_WINDOW_COMPONENT_NAME, &::RegisterWindowComponent},
  };
  for (const NativeComponent& component : native_components) {
    // HostedEngine::handle() still returns the engine after HandOver, so this also works once a
    // view controller has taken the engine over.
    component.register_component(::RegistrarFor(engine.handle(), component.registration_name));
  }
}

}  // namespace tallowin::host
