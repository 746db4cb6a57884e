#pragma once

#include <windows.h>

#include <string>

namespace tallowin::host {

// The security identifier of the user this process runs as, in its string form ("S-1-5-21-…");
// empty when it cannot be read.
std::wstring CurrentUserSid();

// The same for another process of this machine; empty when the process does not exist or may not
// be asked.
std::wstring ProcessUserSid(DWORD process_id);

}  // namespace tallowin::host
