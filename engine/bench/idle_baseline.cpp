// The smallest Win32 program that sits idle with a window and a message loop: the baseline that
// the installed program's idle cost is measured against. With --system-libraries it also loads
// the system libraries the program uses, so the floor those set under Wine can be told apart from
// the program's own memory.
#include <objbase.h>
#include <windows.h>

#include <cwchar>
#include <initializer_list>

namespace {

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  if (commandLine != nullptr && ::wcsstr(commandLine, L"--system-libraries") != nullptr) {
    for (const wchar_t* library : {L"advapi32.dll", L"comdlg32.dll", L"dwmapi.dll", L"dwrite.dll",
                                   L"gdi32.dll", L"ole32.dll", L"shcore.dll", L"shell32.dll"}) {
      ::LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    // COM as the program sets it up, and the shell's notification icon.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &procedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"IdleBaseline";
  ::RegisterClassW(&windowClass);
  HWND window = ::CreateWindowW(L"IdleBaseline", L"idle baseline", WS_OVERLAPPEDWINDOW, 10, 10,
                                1280, 720, nullptr, nullptr, instance, nullptr);
  // --hidden: a window nobody sees, which keeps Wine's desktop process up through a test run.
  const bool hidden = commandLine != nullptr && ::wcsstr(commandLine, L"--hidden") != nullptr;
  if (!hidden) {
    ::ShowWindow(window, SW_SHOWNORMAL);
  }
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}
