/*
 * Loads the application module and looks up its functions by name. load first turns the path into
 * one based on the executable's folder, then fills the export table: a missing required export
 * makes the whole load fail, while a missing optional one just leaves its pointer null. Callers
 * must therefore test the optional pointers before use.
 */
#include "engine/src/module_library.h"

#include <windows.h>

#include <vector>

namespace tallowin::engine {

namespace {

template <typename Function>
bool find(HMODULE library, const char* name, Function& into) {
  into = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
  return into != nullptr;
}

// A leading slash or a drive letter counts as not relative, so such paths are passed on unchanged.
bool isRelative(const std::wstring& path) {
  if (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') &&
      (path[1] == L'\\' || path[1] == L'/')) {
    return false;  // a UNC path
  }
  return !(path.size() >= 2 && path[1] == L':') &&
         !(!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
}

}  // namespace

std::wstring resolveAgainstExecutable(const std::wstring& path) {
  if (!isRelative(path)) {
    return path;
  }
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return path;
    }
    // A length equal to the buffer size means the name was cut off, so the buffer doubles and the
    // call is repeated.
    if (length < buffer.size()) {
      std::wstring folder(buffer.data(), length);
      // Keeps the last separator: with C:\Tools\run.exe, the path app.dll becomes
      // C:\Tools\app.dll.
      folder.erase(folder.find_last_of(L"\\/") + 1);
      return folder + path;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::unique_ptr<ModuleLibrary> ModuleLibrary::load(const std::wstring& path) {
  auto module = std::unique_ptr<ModuleLibrary>(new ModuleLibrary());
  // The module's own dependencies are looked up beside it first.
  module->library_.reset(
      ::LoadLibraryExW(resolveAgainstExecutable(path).c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
  if (!module->library_) {
    return nullptr;
  }
  HMODULE library = module->library_.get();
  ModuleExports& e = module->exports_;
  // The chain stops at the first missing export, leaving later pointers null; that is harmless
  // because the table is then dropped with the module.
  const bool complete =
      find(library, TALLOWIN_MODULE_CREATE, e.create) &&
      find(library, TALLOWIN_MODULE_START, e.start) && find(library, TALLOWIN_MODULE_RUN, e.run) &&
      find(library, TALLOWIN_MODULE_FONTS_CHANGED, e.fontsChanged) &&
      find(library, TALLOWIN_MODULE_RESIZE, e.resize) &&
      find(library, TALLOWIN_MODULE_RENDER, e.render) &&
      find(library, TALLOWIN_MODULE_POINTER, e.pointer) &&
      find(library, TALLOWIN_MODULE_WHEEL, e.wheel) && find(library, TALLOWIN_MODULE_KEY, e.key) &&
      find(library, TALLOWIN_MODULE_CURSOR, e.cursor) &&
      find(library, TALLOWIN_MODULE_REPLY, e.reply) &&
      find(library, TALLOWIN_MODULE_EVENT, e.event) &&
      find(library, TALLOWIN_MODULE_DESTROY, e.destroy);
  find(library, TALLOWIN_MODULE_SET_VISIBLE, e.setVisible);
  find(library, TALLOWIN_MODULE_SET_CONTRAST, e.setContrast);
  find(library, TALLOWIN_MODULE_TIME_CHANGED, e.timeChanged);
  // The two accessibility functions work only as a pair, so one without the other is treated as
  // neither.
  if (!find(library, TALLOWIN_MODULE_ACCESSIBILITY_TREE, e.accessibilityTree) ||
      !find(library, TALLOWIN_MODULE_ACCESSIBILITY_ACTION, e.accessibilityAction)) {
    e.accessibilityTree = nullptr;
    e.accessibilityAction = nullptr;
  }
  return complete ? std::move(module) : nullptr;
}

}  // namespace tallowin::engine
