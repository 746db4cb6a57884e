#include "host/view_host_window.h"

#include <utility>

#include "host/native_components.h"

namespace tallowin::host {

ViewHostWindow::ViewHostWindow(const EngineProject& project) : project_(project) {}

ViewHostWindow::~ViewHostWindow() {
  view_controller_.reset();
}

bool ViewHostWindow::AfterCreate() {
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
  engine.SetNextFrameCallable([this] { ShowNormal(); });
  // The engine may have drawn its first frame already: a forced frame makes the callable run.
  ::ForceRedraw(view_controller_->handle());
  return true;
}

LRESULT ViewHostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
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
