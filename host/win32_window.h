#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace tallowin::host {

struct LogicalPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct LogicalSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// A top-level window of the host's private class. Origin and size are given in logical units
// (96 per inch) and scaled by the DPI of the monitor the window opens on. The window is created
// hidden; ShowNormal shows it. A subclass hooks in through HandleMessage, AfterCreate and
// BeforeDestroy.
class Win32Window {
 public:
  Win32Window();
  virtual ~Win32Window();

  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Runs once the native window exists; its result becomes Open's.
  virtual bool AfterCreate();
  // Runs before the native window goes, and when it has gone (WM_DESTROY).
  virtual void BeforeDestroy();

  // Drops a native window this object still holds and creates a new one.
  bool Open(const std::wstring& title, LogicalPoint origin, LogicalSize size);
  // True when the window was visible before.
  bool ShowNormal();
  void DestroyNative();
  // Makes child the content window: reparented, fitted to the client area and focused.
  void AttachContent(HWND child);
  RECT ClientArea() const;
  void SetQuitWhenClosed(bool value) { quit_when_closed_ = value; }

  HWND own_window() const { return own_window_; }
  HWND content_window() const { return content_window_; }

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Gives the window a dark or light title bar after the user's app theme in the registry; leaves
  // it alone when the preference cannot be read.
  static void ApplyTitleBarTheme(HWND window);
  // Whether a WM_SETTINGCHANGE names the app colour mode.
  static bool IsColorSetChange(LPARAM lparam);

 private:
  bool quit_when_closed_ = false;
  HWND own_window_ = nullptr;
  HWND content_window_ = nullptr;
};

}  // namespace tallowin::host
