// The scale the notification area is drawn at, and icon sizes for a scale.
#ifndef TALLOWIN_COMPONENTS_SHARED_DISPLAY_DPI_H
#define TALLOWIN_COMPONENTS_SHARED_DISPLAY_DPI_H

#include <windows.h>

namespace tallowin::components {

inline constexpr UINT kStandardDpi = 96;

// The effective DPI of a monitor; the system DPI where the system has one DPI for all.
UINT MonitorDpi(HMONITOR monitor);

// The DPI of the primary monitor, where the taskbar shows the notification area. It changes while
// the program runs when the user changes the display's scale.
UINT TaskbarDpi();

// The side of a small icon (the notification area's) at a DPI, as Windows sizes it.
int SmallIconSide(UINT dpi);

// Lets tests stand in for the monitor's DPI; nullptr restores the real one.
void ReplaceTaskbarDpiForTests(UINT (*dpi)());

}  // namespace tallowin::components

#endif
