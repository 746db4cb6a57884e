/*
 * Shows a popup menu above a screen point, aligned to the side the system prefers, and waits for
 * the choice.
 */
#include "tray/popup_menu.h"

namespace tallowin::components {

UINT TrackMenuAt(HMENU menu, HWND owner, POINT at) {
  const UINT alignment =
      ::GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  // TPM_RETURNCMD makes the call return the chosen id, hence the cast from BOOL.
  return static_cast<UINT>(::TrackPopupMenuEx(
      menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | alignment | TPM_BOTTOMALIGN, at.x,
      at.y, owner, nullptr));
}

}  // namespace tallowin::components
