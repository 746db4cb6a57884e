// The program's one notification-area icon, which the notification and tray components share
// although they live in separate libraries. The main window owns it under a fixed id, and its
// callback message is fixed, so whichever component needs it first adds it and each finds it.
#ifndef TALLOWIN_COMPONENTS_SHARED_SHELL_ICON_H
#define TALLOWIN_COMPONENTS_SHARED_SHELL_ICON_H

#include <windows.h>
// windows.h first: shellapi.h builds on it.
#include <shellapi.h>

#include <optional>

namespace tallowin::components {

inline constexpr UINT kShellIconId = 1;
inline constexpr UINT kShellIconMessage = WM_APP + 0x51;

// Sent to top-level windows when Explorer (re)starts; icons must then be added again.
UINT TaskbarCreatedMessage();

// Shows the icon with this image, adding it when it is not there. False when the shell refuses.
bool PutShellIcon(HWND owner, HICON image);

// Makes sure the icon is there; one added here gets the program's own icon as its image.
bool EnsureShellIcon(HWND owner);

// Shows the icon with the program's own image at the notification area's current size.
bool PutDefaultShellIcon(HWND owner);

// Changes the icon that EnsureShellIcon made sure of (a balloon, for instance).
bool ModifyShellIcon(const NOTIFYICONDATAW& data);

void RemoveShellIcon(HWND owner);

// Whether the shell holds the icon for this window, as far as the program knows: set when it took
// the icon, cleared when it refused it or the icon was removed. Kept on the window itself, so the
// window component (another library) can tell whether a hidden window could be reached again.
bool ShellIconShown(HWND owner);

// The side in pixels of the image the shell was last given for the icon; 0 when none.
int ShellIconSide(HWND owner);

// A NOTIFYICONDATAW naming the shared icon, with only its callback message set.
NOTIFYICONDATAW ShellIconData(HWND owner);

// What the icon's callback message tells: the mouse or notification message, and where the
// shell anchors a menu. Both the version-4 layout (event in the low word of lparam, icon id in
// its high word, anchor in wparam) and the older one (icon id in wparam, event in lparam) are
// understood, the latter with the cursor position as anchor.
struct IconEvent {
  UINT code;
  POINT anchor;
  bool version_4;
};

std::optional<IconEvent> DecodeIconEvent(UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace tallowin::components

#endif
