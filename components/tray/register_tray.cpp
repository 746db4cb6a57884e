// The library's entry; the host calls it with the registrar for "tray".
#include "tallowin/components.h"
#include "tray/tray_component.h"

void RegisterTrayComponent(RegistrarHandle registrar) {
  tallowin::components::InstallTrayComponent(registrar, &tallowin::components::TrackMenuAt);
}
