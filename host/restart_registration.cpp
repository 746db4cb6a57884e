#include "host/restart_registration.h"

#include <windows.h>

#include <cstdio>

namespace tallowin::host {

bool RegisterForRestartAfterUpgrade() {
  const HRESULT result =
      ::RegisterApplicationRestart(nullptr, RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_REBOOT);
  // Windows offers no reliable way to read the registration back from outside (and Wine none at
  // all), so the debug output says what became of it: deployment checks and tests read it there.
  char line[128];
  if (SUCCEEDED(result)) {
    std::snprintf(line, sizeof line, "tallowin host: registered to start again after an upgrade\n");
  } else {
    std::snprintf(line, sizeof line,
                  "tallowin host: Windows refused to start the program again after an upgrade "
                  "(0x%08lx)\n",
                  static_cast<unsigned long>(result));
  }
  ::OutputDebugStringA(line);
  return SUCCEEDED(result);
}

}  // namespace tallowin::host
