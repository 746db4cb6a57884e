#pragma once

#include <functional>
#include <memory>

#include "host/engine_objects.h"
#include "host/engine_project.h"
#include "host/win32_window.h"

namespace tallowin::host {

// The main window: a Win32Window whose client area holds the UI engine's view. It starts the
// engine as soon as its native window exists, offers every message to the engine first (all but a
// later start's request to come to the front, which is the host's own), shows itself after the
// engine's first frame and ends the engine when the native window goes.
class ViewHostWindow : public Win32Window {
 public:
  explicit ViewHostWindow(const EngineProject& project);
  ~ViewHostWindow() override;

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool AfterCreate() override;
  void BeforeDestroy() override;

  // Restores the window when minimised, shows it when hidden and activates it. Before the first
  // frame has shown the window, it is activated once that frame shows it.
  void BringToFront();

  // `action` runs once, on the window's thread, when the engine's first frame shows the window.
  void AtFirstFrame(std::function<void()> action);

 private:
  void ShowAtFirstFrame();

  EngineProject project_;
  bool shown_at_first_frame_ = false;
  bool bring_to_front_at_first_frame_ = false;
  std::function<void()> at_first_frame_;
  std::unique_ptr<HostedViewController> view_controller_;
};

}  // namespace tallowin::host
