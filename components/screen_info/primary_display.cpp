/*
 * Reads the primary monitor's rectangles and DPI from Windows and converts them to JSON. Width and
 * height come from edge differences, as a rectangle's right and bottom lie just outside it.
 */
#include "screen_info/primary_display.h"

#include "shared/display_dpi.h"

namespace tallowin::components {

std::optional<DisplayInfo> PrimaryDisplay() {
  const HMONITOR monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (monitor == nullptr || !::GetMonitorInfoW(monitor, &info)) {
    return std::nullopt;
  }
  return DisplayInfo{info.rcMonitor, info.rcWork, MonitorDpi(monitor)};
}

// The cast keeps the scale fractional: 144 DPI over 96 gives 1.5, where integer division would
// give 1.
nlohmann::json DisplayJson(const DisplayInfo& display) {
  const RECT& bounds = display.bounds;
  const RECT& work = display.work_area;
  return {
      {"size", {{"width", bounds.right - bounds.left}, {"height", bounds.bottom - bounds.top}}},
      {"workArea",
       {{"x", work.left},
        {"y", work.top},
        {"width", work.right - work.left},
        {"height", work.bottom - work.top}}},
      {"scaleFactor", static_cast<double>(display.dpi) / kStandardDpi},
  };
}

}  // namespace tallowin::components
