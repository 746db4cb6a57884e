#include "engine/src/time_change.h"

namespace tallowin::engine {

bool announcesTimeChange(UINT message, LPARAM lparam) {
  // Windows sends WM_TIMECHANGE to every top-level window after the clock or the zone was set.
  if (message == WM_TIMECHANGE) {
    return true;
  }
  // A change of the regional settings names the area "intl".
  if (message == WM_SETTINGCHANGE && lparam != 0) {
    return ::lstrcmpiW(reinterpret_cast<LPCWSTR>(lparam), L"intl") == 0;
  }
  return false;
}

}  // namespace tallowin::engine
