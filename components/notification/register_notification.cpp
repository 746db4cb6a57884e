// The library's entry; the host calls it with the registrar for "notification".
#include <memory>

#include "notification/notification_component.h"
#include "tallowin/components.h"

void RegisterNotificationComponent(RegistrarHandle registrar) {
  using tallowin::components::ComponentGlue;
  using tallowin::components::NotificationComponent;
  try {
    ComponentGlue<NotificationComponent>::Install(
        registrar, std::make_unique<NotificationComponent>(registrar));
  } catch (...) {
    // Without memory for the component it stays unregistered; the engine answers unavailable.
  }
}
