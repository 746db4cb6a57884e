#include "screen_info/primary_display.h"

#include <shellscalingapi.h>

#include "shared/unique_handles.h"

namespace tallowin::components {

namespace {

constexpr UINT kStandardDpi = 96;

class ScreenDc {
 public:
  ScreenDc() : dc_(::GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_ != nullptr) {
      ::ReleaseDC(nullptr, dc_);
    }
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;

  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// GetDpiForMonitor is in shcore.dll from Windows 8.1 on; older systems have one DPI for all.
UINT DpiOf(HMONITOR monitor) {
  using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
  const UniqueLibrary shcore(
      ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (shcore) {
    const auto get_dpi = reinterpret_cast<GetDpiForMonitorFunction>(
        reinterpret_cast<void*>(::GetProcAddress(shcore.get(), "GetDpiForMonitor")));
    UINT dpi_x = 0;
    UINT dpi_y = 0;
    if (get_dpi != nullptr && SUCCEEDED(get_dpi(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) &&
        dpi_x != 0) {
      return dpi_x;
    }
  }
  const ScreenDc screen;
  const int dpi = screen.get() != nullptr ? ::GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
  return dpi > 0 ? static_cast<UINT>(dpi) : kStandardDpi;
}

}  // namespace

std::optional<DisplayInfo> PrimaryDisplay() {
  const HMONITOR monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (monitor == nullptr || !::GetMonitorInfoW(monitor, &info)) {
    return std::nullopt;
  }
  return DisplayInfo{info.rcMonitor, info.rcWork, DpiOf(monitor)};
}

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
