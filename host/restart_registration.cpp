#include "host/restart_registration.h"

#include <windows.h>

namespace tallowin::host {

bool RegisterForRestartAfterUpgrade() {
  return SUCCEEDED(::RegisterApplicationRestart(
      nullptr, RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_REBOOT));
}

}  // namespace tallowin::host
