/*
 * Registers the host's window class at most once until Unregister clears the shared flag that
 * RegisterIfNeeded checks first.
 */
#include "host/window_class_registration.h"

namespace tallowin::host {

namespace {

constexpr int kIconResource = 101;

}  // namespace

WindowClassRegistration& WindowClassRegistration::Get() {
  static WindowClassRegistration registration;
  return registration;
}

void WindowClassRegistration::RegisterIfNeeded(WNDPROC window_procedure) {
  // A repeated call leaves the class as it is, so a different window_procedure passed then has no
  // effect.
  if (registered_) {
    return;
  }
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = window_procedure;
  window_class.cbClsExtra = 0;
  window_class.cbWndExtra = 0;
  window_class.hInstance = module;
  window_class.hIcon = ::LoadIconW(module, MAKEINTRESOURCEW(kIconResource));
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // With no background brush Windows erases nothing, so painting the client area is left to the
  // window procedure.
  window_class.hbrBackground = nullptr;
  window_class.lpszMenuName = nullptr;
  window_class.lpszClassName = kWindowClassName;
  ::RegisterClassExW(&window_class);
  registered_ = true;
}

void WindowClassRegistration::Unregister() {
  ::UnregisterClassW(kWindowClassName, nullptr);
  registered_ = false;
}

}  // namespace tallowin::host
