#pragma once

#include <windows.h>

namespace tallowin::engine {

// Whether a top-level window message announces a change of the system's time, its time zone or
// its regional settings, after which local times are read anew.
bool announcesTimeChange(UINT message, LPARAM lparam);

}  // namespace tallowin::engine
