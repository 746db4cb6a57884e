// The smallest Win32 program that sits idle with a window and a message loop: the baseline that
// the installed program's idle cost is measured against.
#include <windows.h>

namespace {

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &procedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"IdleBaseline";
  ::RegisterClassW(&windowClass);
  HWND window = ::CreateWindowW(L"IdleBaseline", L"idle baseline", WS_OVERLAPPEDWINDOW, 10, 10,
                                1280, 720, nullptr, nullptr, instance, nullptr);
  ::ShowWindow(window, SW_SHOWNORMAL);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}
