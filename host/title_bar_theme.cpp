/*
 * Matches a window's title bar to the user's app theme by reading a registry value and handing its
 * inverse to the window manager. Win32Window applies it after creation and again when a message
 * announces a colour change.
 */
#include "host/library_loading.h"
#include "host/win32_window.h"

namespace tallowin::host {

namespace {

constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kAppsUseLightThemeValue[] = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kImmersiveDarkModeAttribute = 20;

}  // namespace

bool Win32Window::IsColorSetChange(LPARAM lparam) {
  const auto* area = reinterpret_cast<const wchar_t*>(lparam);
  // The null test comes first because WM_SETTINGCHANGE may carry no area name.
  return area != nullptr && ::lstrcmpW(area, L"ImmersiveColorSet") == 0;
}

void Win32Window::ApplyTitleBarTheme(HWND window) {
  DWORD light_theme = 0;
  DWORD size = sizeof(light_theme);
  const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightThemeValue,
                                        RRF_RT_REG_DWORD, nullptr, &light_theme, &size);
  if (status != ERROR_SUCCESS) {
    return;
  }
  // Zero means dark; a nonzero value means light.
  const BOOL dark = light_theme == 0 ? TRUE : FALSE;
  SetDwmWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}

}  // namespace tallowin::host
