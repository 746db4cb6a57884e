#include "engine/src/engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/src/heap_compaction.h"
#include "engine/src/time_change.h"

namespace tallowin::engine {

std::unique_ptr<Engine> Engine::create(const EngineStartOptions& options) {
  std::unique_ptr<Engine> engine(new Engine());
  engine->assetFolder_ =
      resolveAgainstExecutable(options.asset_folder_path ? options.asset_folder_path : L"");
  engine->entryPoint_ = options.entry_point_name ? options.entry_point_name : "";
  for (int32_t i = 0; i < options.argument_count && options.arguments; ++i) {
    engine->arguments_.emplace_back(options.arguments[i] ? options.arguments[i] : "");
  }
  // The ICU data path is accepted and not needed: the toolkit carries its own text handling.
  engine->library_ = ModuleLibrary::load(options.module_path ? options.module_path : L"");
  if (!engine->library_) {
    return nullptr;
  }
  try {
    engine->tasks_ = std::make_unique<TaskWindow>();
  } catch (const std::exception&) {
    return nullptr;
  }
  return engine;
}

Engine::~Engine() {
  // Nothing queued for the module or the view may run from here on.
  if (tasks_) {
    tasks_->mailbox()->close();
    tasks_->cancelCall();
  }
  if (module_) {
    library_->exports().destroy(std::exchange(module_, nullptr));
  }
  for (TallowinRegistrar* registrar : registrationOrder_) {
    if (registrar->cleanup) {
      registrar->cleanup(registrar->handlerData);
    }
  }
  view_.reset();
  tasks_.reset();
  registrars_.clear();
  library_.reset();
}

bool Engine::startView(int width, int height) {
  try {
    view_ = std::make_unique<ViewWindow>(tasks_->window(), width, height, *this);
  } catch (const std::exception&) {
    return false;
  }
  host_.context = this;
  host_.wake = &Engine::hostWake;
  host_.wake_after = &Engine::hostWakeAfter;
  host_.schedule_frame = &Engine::hostScheduleFrame;
  host_.send_request = &Engine::hostSendRequest;
  module_ = library_->exports().create(&host_);
  if (!module_) {
    return false;
  }
  library_->exports().resize(module_, view_->width(), view_->height(), view_->scale());
  // Before the entry draws anything: a high-contrast desktop gets its colours from the first frame.
  contrast_ = highContrastColors();
  if (contrast_ && library_->exports().setContrast) {
    library_->exports().setContrast(module_, &*contrast_);
  }
  // A module without a semantic view leaves the window to UI Automation's own reading.
  if (library_->exports().accessibilityTree) {
    view_->enableAccessibility(*this);
  }
  // The entry runs from the message loop: by then the host has registered the components.
  tasks_->post([this] { startModule(); });
  return true;
}

void Engine::startModule() {
  std::vector<const char*> arguments;
  for (const std::string& argument : arguments_) {
    arguments.push_back(argument.c_str());
  }
  started_ = true;
  library_->exports().start(module_, entryPoint_.c_str(), static_cast<int32_t>(arguments.size()),
                            arguments.empty() ? nullptr : arguments.data());
  runModule();
}

void Engine::runModule() {
  wakePending_ = false;
  if (module_) {
    library_->exports().run(module_);
  }
}

void Engine::hostWake(void* context) {
  auto* self = static_cast<Engine*>(context);
  // One queued run serves every wake until it happens.
  if (!self->wakePending_.exchange(true)) {
    self->tasks_->post([self] { self->runModule(); });
  }
}

void Engine::hostWakeAfter(void* context, int64_t milliseconds) {
  auto* self = static_cast<Engine*>(context);
  if (milliseconds < 0) {
    self->tasks_->cancelCall();
    return;
  }
  self->tasks_->callAfter(std::chrono::milliseconds(milliseconds), [self] { self->runModule(); });
}

void Engine::hostScheduleFrame(void* context) {
  static_cast<Engine*>(context)->scheduleFrame();
}

void Engine::scheduleFrame() {
  if (frameQueued_) {
    return;
  }
  frameQueued_ = true;
  tasks_->post([this] { renderFrame(false); });
}

void Engine::forceRedraw() {
  forceQueued_ = true;
  if (!frameQueued_) {
    frameQueued_ = true;
    tasks_->post([this] { renderFrame(false); });
  }
}

void Engine::renderFrame(bool force) {
  force = force || std::exchange(forceQueued_, false);
  frameQueued_ = false;
  if (!module_ || !view_) {
    return;
  }
  if (hidden_) {
    forceQueued_ = true;  // the first frame after showing paints everything
    return;
  }
  TallowinFrame frame{};
  if (!library_->exports().render(module_, force, &frame)) {
    return;  // nothing to show yet
  }
  view_->present(frame);
  if (NextFrameCallback callback = std::exchange(nextFrame_, nullptr)) {
    void* data = std::exchange(nextFrameData_, nullptr);
    callback(data);
  }
}

void Engine::setNextFrameCallback(NextFrameCallback callback, void* userData) {
  nextFrame_ = callback;
  nextFrameData_ = userData;
}

void Engine::hostSendRequest(void* context, uint64_t id, const char* component, const char* method,
                             const char* argumentJson) {
  auto* self = static_cast<Engine*>(context);
  // The component runs from the loop, not inside the module's call: a request may end the engine
  // (destroying the main window ends it), which unloads the module, and the module's code must
  // not be on the stack then.
  self->tasks_->post([self, id, component = std::string(component ? component : ""),
                      method = std::string(method ? method : ""),
                      argument = std::string(argumentJson ? argumentJson : "{}")] {
    self->dispatchRequest(id, component, method, argument);
  });
}

void Engine::dispatchRequest(uint64_t id, const std::string& component, const std::string& method,
                             const std::string& argument) {
  auto* reply = new TallowinReply{
      tasks_->mailbox(),
      [this, id](bool ok, std::string json, std::string code, std::string message) {
        deliverReply(id, ok, json, code, message);
      }};
  const auto found = registrars_.find(component);
  if (found == registrars_.end() || !found->second->handler) {
    ReplyError(reply, "unavailable", ("no component is registered as " + component).c_str());
    return;
  }
  TallowinRegistrar& registrar = *found->second;
  registrar.handler(registrar.handlerData, method.c_str(), argument.c_str(), reply);
}

void Engine::deliverReply(uint64_t id, bool ok, const std::string& json, const std::string& code,
                          const std::string& message) {
  if (module_) {
    library_->exports().reply(module_, id, ok, json.c_str(), code.c_str(), message.c_str());
  }
}

void Engine::sendEvent(const TallowinRegistrar& from, const char* event, const char* argumentJson) {
  tasks_->post([this, component = from.name, event = std::string(event ? event : ""),
                argument = std::string(argumentJson ? argumentJson : "{}")] {
    if (module_) {
      library_->exports().event(module_, component.c_str(), event.c_str(), argument.c_str());
    }
  });
}

TallowinRegistrar* Engine::registrarFor(const std::string& name) {
  auto& registrar = registrars_[name];
  if (!registrar) {
    registrar = std::make_unique<TallowinRegistrar>();
    registrar->engine = this;
    registrar->name = name;
    registrationOrder_.push_back(registrar.get());
  }
  return registrar.get();
}

int Engine::addDelegate(TallowinRegistrar& registrar, TopLevelMessageDelegate delegate,
                        void* userData) {
  if (!delegate) {
    return 0;
  }
  const int id = nextDelegateId_++;
  registrar.delegates.push_back({id, delegate, userData});
  return id;
}

void Engine::removeDelegate(TallowinRegistrar& registrar, int id) {
  std::erase_if(registrar.delegates,
                [id](const TallowinRegistrar::Delegate& d) { return d.id == id; });
}

bool Engine::handleTopLevelMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                   LRESULT* result) {
  if (announcesContrastChange(message, wparam)) {
    refreshContrast();
  }
  if (announcesTimeChange(message, lparam) && module_ && library_->exports().timeChanged) {
    library_->exports().timeChanged(module_);
  }
  if (message == WM_DPICHANGED && view_) {
    // The view's new size arrives with the parent's resize; its scale follows here.
    view_->refreshMetrics();
  }
  // Shown or hidden by a call (not by a parent closing): while hidden, which is most of a tray
  // program's life, nothing is painted and the pixels of the frame are let go.
  if (message == WM_SHOWWINDOW && lparam == 0) {
    setHidden(wparam == FALSE);
  }
  // Components in the order they registered; a delegate added or removed meanwhile counts from
  // the next message.
  for (TallowinRegistrar* registrar : registrationOrder_) {
    const std::vector<TallowinRegistrar::Delegate> delegates = registrar->delegates;
    for (const TallowinRegistrar::Delegate& delegate : delegates) {
      LRESULT delegateResult = 0;
      if (delegate.function(delegate.userData, window, message, wparam, lparam, &delegateResult)) {
        if (result) {
          *result = delegateResult;
        }
        return true;
      }
    }
  }
  return false;
}

void Engine::refreshContrast() {
  std::optional<TallowinSystemColors> now = highContrastColors();
  if (sameColors(now, contrast_)) {
    return;
  }
  contrast_ = now;
  if (module_ && library_->exports().setContrast) {
    library_->exports().setContrast(module_, contrast_ ? &*contrast_ : nullptr);
  }
}

void Engine::setHidden(bool hidden) {
  if (hidden == hidden_) {
    return;
  }
  hidden_ = hidden;
  if (view_) {
    if (hidden) {
      view_->releasePresentation();
      view_->forgetPointer();
    } else {
      view_->refreshMetrics();
    }
  }
  if (module_ && library_->exports().setVisible) {
    library_->exports().setVisible(module_, !hidden);
  }
  if (hidden) {
    compactHeaps();
  } else {
    forceRedraw();
  }
}

void Engine::reloadFonts() {
  if (module_) {
    library_->exports().fontsChanged(module_);
  }
}

void Engine::onViewResized(int width, int height, float scale) {
  if (module_) {
    library_->exports().resize(module_, width, height, scale);
  }
}

void Engine::onPointer(int kind, float x, float y) {
  if (module_ && started_) {
    library_->exports().pointer(module_, kind, x, y);
  }
}

void Engine::onWheel(float x, float y, float delta) {
  if (module_ && started_) {
    library_->exports().wheel(module_, x, y, delta);
  }
}

bool Engine::onKey(int key, bool shift) {
  return module_ && started_ && library_->exports().key(module_, key, shift);
}

int Engine::cursor() {
  return module_ ? library_->exports().cursor(module_) : TALLOWIN_CURSOR_ARROW;
}

std::string Engine::accessibilityTree() {
  const char* tree = module_ && library_->exports().accessibilityTree
                         ? library_->exports().accessibilityTree(module_)
                         : nullptr;
  return tree ? tree : "null";
}

bool Engine::accessibilityAction(const std::string& id, const char* action, double argument) {
  return module_ && started_ && library_->exports().accessibilityAction &&
         library_->exports().accessibilityAction(module_, id.c_str(), action, argument);
}

}  // namespace tallowin::engine
