/*
 * Asks Windows whether font smoothing is on and whether its type is ClearType; a query that fails
 * leaves its field at FontSmoothing's own initial value.
 */
#include "ui/platform/directwrite/font_smoothing.h"

#include <windows.h>

namespace tallowin::ui::directwrite {

FontSmoothing systemFontSmoothing() {
  FontSmoothing smoothing;
  BOOL enabled = TRUE;
  if (::SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &enabled, 0)) {
    smoothing.enabled = enabled != FALSE;
  }
  UINT type = FE_FONTSMOOTHINGCLEARTYPE;
  if (::SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0)) {
    smoothing.clearType = type == FE_FONTSMOOTHINGCLEARTYPE;
  }
  return smoothing;
}

}  // namespace tallowin::ui::directwrite
