/*
 * Wraps the engine's C calls in objects that own what they create. HostedViewController starts an
 * engine from the project, hands it to CreateViewController and, if that succeeds, wraps the view
 * it gets back. From then on HostedEngine keeps the handle only for further calls, and destroying
 * the controller ends the engine.
 */
#include "host/engine_objects.h"

#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace tallowin::host {

HostedEngine::HostedEngine(const EngineProject& project) {
  // CreateEngine reads the options during the call only: the pointers may point into project.
  std::vector<const char*> arguments;
  arguments.reserve(project.entry_arguments.size());
  for (const std::string& argument : project.entry_arguments) {
    arguments.push_back(argument.c_str());
  }
  const EngineStartOptions options{
      project.asset_folder.c_str(),
      project.icu_data_file.c_str(),
      project.module_file.c_str(),
      project.entry_point_name.c_str(),
      static_cast<std::int32_t>(arguments.size()),
      arguments.empty() ? nullptr : arguments.data(),
      project.engine_option_1,
      project.engine_option_2,
  };
  handle_ = ::CreateEngine(&options);
  messenger_ = ::EngineMessenger(handle_);
}

HostedEngine::~HostedEngine() {
  if (owns_engine_) {
    ::DestroyEngine(handle_);
  }
}

// The handle stays stored, so handle() and SetNextFrameCallable keep working afterwards, while the
// destructor skips DestroyEngine.
EngineHandle HostedEngine::HandOver() {
  owns_engine_ = false;
  return handle_;
}

void HostedEngine::SetNextFrameCallable(std::function<void()> callable) {
  // Stored before the callback is set, so that RunPendingCallable finds it. The engine holds a
  // bare pointer to this object.
  pending_callable_ = std::move(callable);
  ::SetNextFrameCallback(handle_, &HostedEngine::RunPendingCallable, this);
}

void HostedEngine::RunPendingCallable(void* engine) {
  // Taken out before it runs, so that the callable may set the next one.
  auto& pending = static_cast<HostedEngine*>(engine)->pending_callable_;
  const std::function<void()> callable = std::exchange(pending, nullptr);
  if (callable) {
    callable();
  }
}

HWND HostedView::Window() const {
  return ::ViewWindow(handle_);
}

HostedViewController::HostedViewController(std::int32_t width, std::int32_t height,
                                           const EngineProject& project)
    : engine_(std::make_shared<HostedEngine>(project)) {
  // Ownership goes before the outcome is known: after a failure ~HostedEngine does not call
  // DestroyEngine.
  handle_ = ::CreateViewController(width, height, engine_->HandOver());
  if (handle_ == nullptr) {
    std::cerr << "Failed to create view controller." << std::endl;
    return;
  }
  view_ = std::make_unique<HostedView>(::ViewOfController(handle_));
}

HostedViewController::~HostedViewController() {
  if (handle_ != nullptr) {
    ::DestroyViewController(handle_);
  }
  // Released after the controller, whose engine may still hold a callback pointing at the
  // HostedEngine.
  view_.reset();
  engine_.reset();
}

}  // namespace tallowin::host
