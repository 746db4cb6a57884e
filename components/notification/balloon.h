// A notification as the shell's balloon on the program's icon.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_BALLOON_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_BALLOON_H

#include <windows.h>
// windows.h first: shellapi.h builds on it.
#include <shellapi.h>

#include <string_view>

namespace tallowin::components {

// The icon change that shows the balloon: fitted title and body; the information icon, without
// sound when silent.
NOTIFYICONDATAW BalloonData(HWND owner, std::wstring_view title, std::wstring_view body,
                            bool silent);

}  // namespace tallowin::components

#endif
