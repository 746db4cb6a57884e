/* Registration entry points of the four native desktop components. Each library exports its
 * entry; the host calls it with the registrar that RegistrarFor gives for the component's
 * registration name. */
#ifndef TALLOWIN_COMPONENTS_H
#define TALLOWIN_COMPONENTS_H

#include "tallowin/engine_api.h"

#if defined(TALLOWIN_COMPONENT_BUILD)
#define TALLOWIN_COMPONENT_API __declspec(dllexport)
#else
#define TALLOWIN_COMPONENT_API __declspec(dllimport)
#endif

#define TALLOWIN_NOTIFICATION_COMPONENT_NAME "notification"
#define TALLOWIN_SCREEN_INFO_COMPONENT_NAME "screen_info"
#define TALLOWIN_TRAY_COMPONENT_NAME "tray"
#define TALLOWIN_WINDOW_COMPONENT_NAME "window"

#ifdef __cplusplus
extern "C" {
#endif

TALLOWIN_COMPONENT_API void RegisterNotificationComponent(RegistrarHandle registrar);
TALLOWIN_COMPONENT_API void RegisterScreenInfoComponent(RegistrarHandle registrar);
TALLOWIN_COMPONENT_API void RegisterTrayComponent(RegistrarHandle registrar);
TALLOWIN_COMPONENT_API void RegisterWindowComponent(RegistrarHandle registrar);

#ifdef __cplusplus
}
#endif

#endif
