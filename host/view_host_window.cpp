#include "host/view_host_window.h"

#include <utility>

#include "host/native_components.h"
#include "host/single_instance.h"

namespace tallowin::host {

ViewHostWindow::ViewHostWindow(const EngineProject& project) : project_(project) {}

ViewHostWindow::~ViewHostWindow() {
  view_controller_.reset();
}

bool ViewHostWindow::AfterCreate() {
  shown_at_first_frame_ = false;
  bring_to_front_at_first_frame_ = false;
  if (!Win32Window::AfterCreate()) {
    return false;
  }
  const RECT area = ClientArea();
  view_controller_ = std::make_unique<HostedViewController>(area.right - area.left,
                                                            area.bottom - area.top, project_);
  if (view_controller_->engine() == nullptr || view_controller_->view() == nullptr) {
    return false;
  }
  HostedEngine& engine = *view_controller_->engine();
  RegisterNativeComponents(engine);
  AttachContent(view_controller_->view()->Window());
  engine.SetNextFrameCallable([this] { ShowAtFirstFrame(); });
  // The engine may have drawn its first frame already: a forced frame makes the callable run.
  ::ForceRedraw(view_controller_->handle());
  return true;
}

void ViewHostWindow::ShowAtFirstFrame() {
  ShowNormal();
  shown_at_first_frame_ = true;
  if (bring_to_front_at_first_frame_) {
    bring_to_front_at_first_frame_ = false;
    ::SetForegroundWindow(own_window());
  }
  if (at_first_frame_) {
    std::exchange(at_first_frame_, nullptr)();
  }
}

void ViewHostWindow::AtFirstFrame(std::function<void()> action) {
  at_first_frame_ = std::move(action);
}

void ViewHostWindow::BringToFront() {
  const HWND window = own_window();
  if (window == nullptr) {
    return;
  }
  // Showing the window earlier would put a frame on the screen that the engine has not drawn.
  if (!shown_at_first_frame_) {
    bring_to_front_at_first_frame_ = true;
    return;
  }
  // A window minimised and then hidden is both: restoring shows it as well.
  if (::IsIconic(window)) {
    ::ShowWindow(window, SW_RESTORE);
  } else if (!::IsWindowVisible(window)) {
    ::ShowWindow(window, SW_SHOW);
  }
  ::SetForegroundWindow(window);
}

LRESULT ViewHostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Taken before the engine sees it, so that no component can swallow a later start's request.
  if (message == BringToFrontMessage()) {
    BringToFront();
    return 0;
  }
  // Sign-out, shutdown and installers (through the Restart Manager) end the program as its own
  // exit does, before this message returns, after which the session may end the process at any
  // time: the window is destroyed, which lets the saves already under way finish (for at most a
  // few seconds, within what Windows waits for a program) and ends the engine and the message
  // loop. Taken before the engine too, so no component can hold the session's end up.
  if (message == WM_QUERYENDSESSION) {
    return TRUE;
  }
  if (message == WM_ENDSESSION) {
    if (wparam != FALSE) {
      ::DestroyWindow(window);
    }
    return 0;
  }
  if (view_controller_ != nullptr) {
    LRESULT result = 0;
    if (::HandleTopLevelMessage(view_controller_->handle(), window, message, wparam, lparam,
                                &result)) {
      return result;
    }
  }
  if (message == WM_FONTCHANGE && view_controller_ != nullptr) {
    ::ReloadSystemFonts(view_controller_->engine()->handle());
  }
  return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void ViewHostWindow::BeforeDestroy() {
  // Emptied before the engine ends, so messages sent while it ends see no view controller.
  std::unique_ptr<HostedViewController> ending = std::move(view_controller_);
  ending.reset();
  Win32Window::BeforeDestroy();
}

}  // namespace tallowin::host
