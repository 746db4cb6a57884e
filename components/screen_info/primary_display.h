// The primary display's geometry and scale, in physical pixels.
#ifndef TALLOWIN_COMPONENTS_SCREEN_INFO_PRIMARY_DISPLAY_H
#define TALLOWIN_COMPONENTS_SCREEN_INFO_PRIMARY_DISPLAY_H

#include <windows.h>

#include <nlohmann/json.hpp>
#include <optional>

namespace tallowin::components {

struct DisplayInfo {
  RECT bounds;
  RECT work_area;
  UINT dpi;
};

std::optional<DisplayInfo> PrimaryDisplay();

// {"size": {"width", "height"}, "workArea": {"x", "y", "width", "height"}, "scaleFactor"}, the
// scale being the display's DPI over 96.
nlohmann::json DisplayJson(const DisplayInfo& display);

}  // namespace tallowin::components

#endif
