#include "shared/display_dpi.h"

#include <shellscalingapi.h>

namespace tallowin::components {

namespace {

UINT (*g_taskbar_dpi_for_tests)() = nullptr;

// A function of a system library, looked up in the system folder only; null where the system is
// too old to have it. The library stays loaded for the process, so the address stays valid.
template <typename Function>
Function SystemFunction(const wchar_t* library, const char* name) {
  const HMODULE module = ::LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

UINT SystemDpi() {
  const HDC screen = ::GetDC(nullptr);
  const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) {
    ::ReleaseDC(nullptr, screen);
  }
  return dpi > 0 ? static_cast<UINT>(dpi) : kStandardDpi;
}

}  // namespace

UINT MonitorDpi(HMONITOR monitor) {
  // GetDpiForMonitor is in shcore.dll from Windows 8.1 on; older systems have one DPI for all.
  using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
  static const auto get_dpi =
      SystemFunction<GetDpiForMonitorFunction>(L"shcore.dll", "GetDpiForMonitor");
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (get_dpi != nullptr && monitor != nullptr &&
      SUCCEEDED(get_dpi(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) && dpi_x != 0) {
    return dpi_x;
  }
  return SystemDpi();
}

UINT TaskbarDpi() {
  if (g_taskbar_dpi_for_tests != nullptr) {
    return g_taskbar_dpi_for_tests();
  }
  return MonitorDpi(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

int SmallIconSide(UINT dpi) {
  // GetSystemMetricsForDpi is in user32 from Windows 10 1607 on; before, the system metric is
  // scaled from the system DPI it was measured at.
  using MetricsForDpiFunction = int(WINAPI*)(int, UINT);
  static const auto for_dpi =
      SystemFunction<MetricsForDpiFunction>(L"user32.dll", "GetSystemMetricsForDpi");
  if (for_dpi != nullptr) {
    const int side = for_dpi(SM_CXSMICON, dpi);
    if (side > 0) {
      return side;
    }
  }
  return ::MulDiv(::GetSystemMetrics(SM_CXSMICON), static_cast<int>(dpi),
                  static_cast<int>(SystemDpi()));
}

void ReplaceTaskbarDpiForTests(UINT (*dpi)()) {
  g_taskbar_dpi_for_tests = dpi;
}

}  // namespace tallowin::components
