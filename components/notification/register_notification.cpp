// The library's entry; the host calls it with the registrar for "notification".
#include "notification/notification_component.h"
#include "tallowin/components.h"

void RegisterNotificationComponent(RegistrarHandle registrar) {
  using tallowin::components::ComponentGlue;
  using tallowin::components::NotificationComponent;
  ComponentGlue<NotificationComponent>::Register(TALLOWIN_NOTIFICATION_COMPONENT_NAME, registrar,
                                                 registrar);
}
