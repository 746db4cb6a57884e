// Stand-ins for the four component libraries: each registration is logged in the test engine's
// call log with the registrar's name.

#include <string>

#include "tallowin/components.h"
#include "test_engine_control.h"

namespace {

void RecordRegistration(const char* entry_point, RegistrarHandle registrar) {
  TestEngineRecord((std::string(entry_point) + " " + TestEngineRegistrarName(registrar)).c_str());
}

}  // namespace

extern "C" {

void RegisterNotificationComponent(RegistrarHandle registrar) {
  RecordRegistration("RegisterNotificationComponent", registrar);
}

void RegisterScreenInfoComponent(RegistrarHandle registrar) {
  RecordRegistration("RegisterScreenInfoComponent", registrar);
}

void RegisterTrayComponent(RegistrarHandle registrar) {
  RecordRegistration("RegisterTrayComponent", registrar);
}

void RegisterWindowComponent(RegistrarHandle registrar) {
  RecordRegistration("RegisterWindowComponent", registrar);
}

}  // extern "C"
