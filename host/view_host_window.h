#pragma once

#include <memory>

#include "host/engine_objects.h"
#include "host/engine_project.h"
#include "host/win32_window.h"

namespace tallowin::host {

// The main window: a Win32Window whose client area holds the UI engine's view. It starts the
// engine as soon as its native window exists, offers every message to the engine first, shows
// itself after the engine's first frame and ends the engine when the native window goes.
class ViewHostWindow : public Win32Window {
 public:
  explicit ViewHostWindow(const EngineProject& project);
  ~ViewHostWindow() override;

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool AfterCreate() override;
  void BeforeDestroy() override;

 private:
  EngineProject project_;
  std::unique_ptr<HostedViewController> view_controller_;
};

}  // namespace tallowin::host
