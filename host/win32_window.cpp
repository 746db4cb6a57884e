#include "host/win32_window.h"

#include <memory>
#include <type_traits>

#include "host/window_class_registration.h"
#include "tallowin/engine_api.h"

namespace tallowin::host {

namespace {

// Win32Window objects alive in the process. Only the window thread touches it.
int live_window_count = 0;

constexpr double kLogicalDpi = 96.0;

// Truncates toward zero, so negative origins scale symmetrically with positive ones.
int Scale(std::int32_t logical, double scale) {
  return static_cast<int>(logical * scale);
}

struct ModuleDeleter {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};

// Scales the title bar and frame with the DPI on systems that have the call (Windows 10 1607
// and later); elsewhere the window keeps unscaled non-client parts.
void EnableNonClientDpiScalingIfAvailable(HWND window) {
  const std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter> user32(
      ::LoadLibraryExW(L"User32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (user32 == nullptr) {
    return;
  }
  using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
  const auto enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(
      reinterpret_cast<void*>(::GetProcAddress(user32.get(), "EnableNonClientDpiScaling")));
  if (enable != nullptr) {
    enable(window);
  }
}

}  // namespace

Win32Window::Win32Window() {
  ++live_window_count;
}

Win32Window::~Win32Window() {
  --live_window_count;
  DestroyNative();
}

bool Win32Window::AfterCreate() {
  return true;
}

void Win32Window::BeforeDestroy() {}

bool Win32Window::Open(const std::wstring& title, LogicalPoint origin, LogicalSize size) {
  DestroyNative();

  WindowClassRegistration::Get().RegisterIfNeeded(WindowProcedure);

  const HMONITOR monitor = ::MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
  const double scale = ::DpiForMonitor(monitor) / kLogicalDpi;

  // The window procedure sets own_window_ while the window is being created (WM_NCCREATE).
  const HWND window = ::CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                        Scale(origin.x, scale), Scale(origin.y, scale),
                                        Scale(size.width, scale), Scale(size.height, scale),
                                        nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
  if (window == nullptr) {
    return false;
  }
  ApplyTitleBarTheme(window);
  return AfterCreate();
}

bool Win32Window::ShowNormal() {
  return ::ShowWindow(own_window_, SW_SHOWNORMAL) != 0;
}

void Win32Window::DestroyNative() {
  BeforeDestroy();
  if (own_window_ != nullptr) {
    ::DestroyWindow(own_window_);
    own_window_ = nullptr;
  }
  if (live_window_count == 0) {
    WindowClassRegistration::Get().Unregister();
  }
}

void Win32Window::AttachContent(HWND child) {
  content_window_ = child;
  ::SetParent(child, own_window_);
  const RECT area = ClientArea();
  ::MoveWindow(child, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  // The content was made under another parent, perhaps at another DPI: it reads its scale again
  // now that it lives in this window, as after a DPI change.
  ::SendMessageW(child, WM_DPICHANGED_AFTERPARENT, 0, 0);
  ::SetFocus(content_window_);
}

RECT Win32Window::ClientArea() const {
  RECT area{};
  ::GetClientRect(own_window_, &area);
  return area;
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(creation->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    EnableNonClientDpiScalingIfAvailable(window);
    self->own_window_ = window;
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  // Messages before WM_NCCREATE find no object and get default processing.
  if (auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
    return self->HandleMessage(window, message, wparam, lparam);
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      own_window_ = nullptr;
      BeforeDestroy();
      if (live_window_count == 0) {
        WindowClassRegistration::Get().Unregister();
      }
      if (quit_when_closed_) {
        ::PostQuitMessage(0);
      }
      return 0;

    case WM_SIZE: {
      const RECT area = ClientArea();
      if (content_window_ != nullptr) {
        ::MoveWindow(content_window_, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, TRUE);
      }
      return 0;
    }

    case WM_ACTIVATE:
      // Activation and deactivation alike: the content keeps the keyboard focus.
      if (content_window_ != nullptr) {
        ::SetFocus(content_window_);
      }
      return 0;

    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }

    case WM_DWMCOLORIZATIONCOLORCHANGED:
      ApplyTitleBarTheme(window);
      return 0;

    case WM_SETTINGCHANGE:
      // Switching the app mode between light and dark announces "ImmersiveColorSet".
      if (IsColorSetChange(lparam)) {
        ApplyTitleBarTheme(window);
      }
      return ::DefWindowProcW(window, message, wparam, lparam);

    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace tallowin::host
