// Running a popup menu: the step that tests replace, as Wine cannot be relied on to drive a
// real one.
#ifndef TALLOWIN_COMPONENTS_TRAY_POPUP_MENU_H
#define TALLOWIN_COMPONENTS_TRAY_POPUP_MENU_H

#include <windows.h>

#include <functional>

namespace tallowin::components {

// Shows the menu at a screen point until the user chooses or dismisses it; answers the chosen
// command, 0 when none.
using MenuPopup = std::function<UINT(HMENU menu, HWND owner, POINT at)>;

UINT TrackMenuAt(HMENU menu, HWND owner, POINT at);

}  // namespace tallowin::components

#endif
