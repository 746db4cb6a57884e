#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "host/engine_project.h"
#include "tallowin/engine_api.h"

namespace tallowin::host {

// The UI engine as the host holds it: the engine handle, its message-channel endpoint and at most
// one callable waiting for the next frame. Owns the engine until HandOver.
class HostedEngine {
 public:
  explicit HostedEngine(const EngineProject& project);
  ~HostedEngine();

  HostedEngine(const HostedEngine&) = delete;
  HostedEngine& operator=(const HostedEngine&) = delete;

  EngineHandle handle() const { return handle_; }

  // Gives up ownership: whoever takes the handle ends the engine.
  EngineHandle HandOver();

  // Runs callable once, after the engine has drawn its next frame. Replaces a pending callable.
  void SetNextFrameCallable(std::function<void()> callable);

 private:
  static void RunPendingCallable(void* engine);

  EngineHandle handle_ = nullptr;
  MessengerHandle messenger_ = nullptr;
  std::function<void()> pending_callable_;
  bool owns_engine_ = true;
};

// The engine's view: its handle and child window.
class HostedView {
 public:
  explicit HostedView(ViewHandle handle) : handle_(handle) {}

  ViewHandle handle() const { return handle_; }
  HWND Window() const;

 private:
  ViewHandle handle_;
};

// The engine's view controller, which takes the engine over and runs it. Without a view when the
// engine could not make one.
class HostedViewController {
 public:
  HostedViewController(std::int32_t width, std::int32_t height, const EngineProject& project);
  // Ends the view controller (and the engine it took over), then drops the view and the engine.
  ~HostedViewController();

  HostedViewController(const HostedViewController&) = delete;
  HostedViewController& operator=(const HostedViewController&) = delete;

  ViewControllerHandle handle() const { return handle_; }
  HostedEngine* engine() const { return engine_.get(); }
  HostedView* view() const { return view_.get(); }

 private:
  std::shared_ptr<HostedEngine> engine_;
  ViewControllerHandle handle_ = nullptr;
  std::unique_ptr<HostedView> view_;
};

}  // namespace tallowin::host
