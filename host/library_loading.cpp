/*
 * Narrows where the process looks for libraries, and forwards DwmSetWindowAttribute calls to a
 * function found at run time. Each call prefers a replacement if one is set and otherwise uses the
 * system function.
 */
#include "host/library_loading.h"

#include <atomic>

namespace tallowin::host {

namespace {

std::atomic<DwmSetWindowAttributeFunction> replaced_dwm_set_window_attribute{nullptr};

// A failed lookup is kept as well: the null result stays and later calls do not try again.
DwmSetWindowAttributeFunction SystemDwmSetWindowAttribute() {
  // Loaded once and kept for the process.
  static const DwmSetWindowAttributeFunction function = [] {
    HMODULE dwmapi = ::LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return dwmapi == nullptr
               ? nullptr
               : reinterpret_cast<DwmSetWindowAttributeFunction>(
                     reinterpret_cast<void*>(::GetProcAddress(dwmapi, "DwmSetWindowAttribute")));
  }();
  return function;
}

}  // namespace

void RestrictLibraryLoading() {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

HRESULT SetDwmWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size) {
  DwmSetWindowAttributeFunction function = replaced_dwm_set_window_attribute.load();
  if (function == nullptr) {
    function = SystemDwmSetWindowAttribute();
  }
  return function == nullptr ? E_NOTIMPL : function(window, attribute, value, size);
}

// Passing null brings the system function back, since the next call then finds no replacement.
void ReplaceDwmSetWindowAttributeForTests(DwmSetWindowAttributeFunction function) {
  replaced_dwm_set_window_attribute = function;
}

}  // namespace tallowin::host
