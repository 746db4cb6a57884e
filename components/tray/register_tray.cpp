// The library's entry; the host calls it with the registrar for "tray".
#include "tallowin/components.h"
#include "tray/tray_component.h"

void RegisterTrayComponent(RegistrarHandle registrar) {
  using namespace tallowin::components;
  // Making the popup step's callable happens here, outside the registration's own guard.
  RunGuarded("registration", TALLOWIN_TRAY_COMPONENT_NAME,
             [registrar] { InstallTrayComponent(registrar, &TrackMenuAt); });
}
