#pragma once

// Where the Windows build of the local-time code reads the machine's zone.

#include <windows.h>

namespace tallowin::app {

// Reads the zone as GetDynamicTimeZoneInformation does.
using TimeZoneSource = DWORD(WINAPI*)(PDYNAMIC_TIME_ZONE_INFORMATION zone);

// Lets tests put a zone of their own in place of Windows' setting (Wine cannot change its zone
// while a program runs); null restores Windows' own. Read at the first conversion after the next
// localTimeZoneChanged(), as a zone changed in Windows' settings is.
void replaceTimeZoneSourceForTests(TimeZoneSource source);

}  // namespace tallowin::app
