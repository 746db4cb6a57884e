#pragma once

#include <memory>
#include <string>

#include "engine/src/unique_handles.h"
#include "tallowin/module_api.h"

namespace tallowin::engine {

// The application module's exports, found by name.
struct ModuleExports {
  TallowinModuleCreateFn create = nullptr;
  TallowinModuleStartFn start = nullptr;
  TallowinModuleRunFn run = nullptr;
  TallowinModuleFontsChangedFn fontsChanged = nullptr;
  TallowinModuleResizeFn resize = nullptr;
  TallowinModuleRenderFn render = nullptr;
  TallowinModulePointerFn pointer = nullptr;
  TallowinModuleWheelFn wheel = nullptr;
  TallowinModuleKeyFn key = nullptr;
  TallowinModuleCursorFn cursor = nullptr;
  TallowinModuleReplyFn reply = nullptr;
  TallowinModuleEventFn event = nullptr;
  TallowinModuleDestroyFn destroy = nullptr;
  TallowinModuleSetVisibleFn setVisible = nullptr;    // optional
  TallowinModuleSetContrastFn setContrast = nullptr;  // optional
  TallowinModuleTimeChangedFn timeChanged = nullptr;  // optional
  // Optional, together: the semantic view for assistive technology.
  TallowinModuleAccessibilityTreeFn accessibilityTree = nullptr;
  TallowinModuleAccessibilityActionFn accessibilityAction = nullptr;
};

// The loaded module file. Null from load() when the file cannot be loaded or lacks an export.
class ModuleLibrary {
 public:
  static std::unique_ptr<ModuleLibrary> load(const std::wstring& path);
  const ModuleExports& exports() const { return exports_; }

 private:
  UniqueLibrary library_;
  ModuleExports exports_;
};

// A path as the engine uses it: relative paths are taken from the executable's folder, not the
// current folder.
std::wstring resolveAgainstExecutable(const std::wstring& path);

}  // namespace tallowin::engine
