#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/src/high_contrast.h"
#include "engine/src/module_library.h"
#include "engine/src/task_window.h"
#include "engine/src/view_window.h"
#include "tallowin/component_api.h"
#include "tallowin/engine_api.h"
#include "tallowin/module_api.h"

namespace tallowin::engine {
class Engine;
class Mailbox;
}  // namespace tallowin::engine

// The registrar handle: one component's end of the channels.
struct TallowinRegistrar {
  struct Delegate {
    int id;
    TopLevelMessageDelegate function;
    void* userData;
  };
  tallowin::engine::Engine* engine = nullptr;
  std::string name;
  RequestHandler handler = nullptr;
  void* handlerData = nullptr;
  ComponentCleanup cleanup = nullptr;
  std::vector<Delegate> delegates;
};

// A pending request's answer, handed to a component; freed when answered.
struct TallowinReply {
  std::shared_ptr<tallowin::engine::Mailbox> mailbox;
  std::function<void(bool ok, std::string json, std::string code, std::string message)> deliver;
};

namespace tallowin::engine {

// One engine: the application module it runs, its event loop on the creating thread, the view
// that shows the module's frames, and the channels between the module and the components.
class Engine final : public ViewListener, public AccessibilitySource {
 public:
  // Null when the module file cannot be loaded.
  static std::unique_ptr<Engine> create(const EngineStartOptions& options);
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Makes the view and the module's instance (its registration step); the module's entry runs
  // from the message loop, once the host has registered the components. False on failure.
  bool startView(int width, int height);
  ViewWindow* view() { return view_.get(); }

  TallowinRegistrar* registrarFor(const std::string& name);
  void setNextFrameCallback(NextFrameCallback callback, void* userData);
  void forceRedraw();
  bool handleTopLevelMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                             LRESULT* result);
  // The system's installed fonts changed: the module reads them again.
  void reloadFonts();
  // The main window was hidden or shown again.
  void setHidden(bool hidden);

  // For components.
  HWND mainWindow() const { return view_ ? view_->mainWindow() : nullptr; }
  const std::wstring& assetFolder() const { return assetFolder_; }
  void sendEvent(const TallowinRegistrar& from, const char* event, const char* argumentJson);
  int addDelegate(TallowinRegistrar& registrar, TopLevelMessageDelegate delegate, void* userData);
  void removeDelegate(TallowinRegistrar& registrar, int id);

 private:
  Engine() = default;

  // The host side the module reaches through TallowinHost.
  static void hostWake(void* context);
  static void hostWakeAfter(void* context, int64_t milliseconds);
  static void hostScheduleFrame(void* context);
  static void hostSendRequest(void* context, uint64_t id, const char* component, const char* method,
                              const char* argumentJson);

  void dispatchRequest(uint64_t id, const std::string& component, const std::string& method,
                       const std::string& argument);
  void startModule();
  void runModule();
  void renderFrame(bool force);
  void scheduleFrame();
  // Reads high contrast again and tells the module when it came, went or changed colours.
  void refreshContrast();
  void deliverReply(uint64_t id, bool ok, const std::string& json, const std::string& code,
                    const std::string& message);

  // ViewListener.
  void onViewResized(int width, int height, float scale) override;
  void onPointer(int kind, float x, float y) override;
  void onWheel(float x, float y, float delta) override;
  bool onKey(int key, bool shift) override;
  int cursor() override;

  // AccessibilitySource: the module's semantic view, when it offers one.
  std::string accessibilityTree() override;
  bool accessibilityAction(const std::string& id, const char* action, double argument) override;

  std::wstring assetFolder_;
  std::string entryPoint_;
  std::vector<std::string> arguments_;
  std::unique_ptr<ModuleLibrary> library_;
  std::unique_ptr<TaskWindow> tasks_;
  std::unique_ptr<ViewWindow> view_;
  TallowinHost host_{};
  TallowinModule* module_ = nullptr;
  bool hidden_ = false;                           // the main window is hidden: no frames
  std::optional<TallowinSystemColors> contrast_;  // what the module was last told
  bool started_ = false;
  std::atomic<bool> wakePending_{false};
  bool frameQueued_ = false;
  bool forceQueued_ = false;
  NextFrameCallback nextFrame_ = nullptr;
  void* nextFrameData_ = nullptr;
  std::map<std::string, std::unique_ptr<TallowinRegistrar>> registrars_;
  std::vector<TallowinRegistrar*> registrationOrder_;
  int nextDelegateId_ = 1;
};

}  // namespace tallowin::engine
