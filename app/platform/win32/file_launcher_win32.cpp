// Opening a file with its registered program through the shell, which takes the path as the
// file to open rather than as a command line.

#include <windows.h>
// windows.h first: the shell header builds on it.
#include <shellapi.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/file_launcher.h"
#include "app/platform/win32/com_apartment.h"
#include "app/platform/win32/utf16.h"
#include "runtime/worker_pool.h"

namespace tallowin::app {

bool openWithAssociatedProgram(const std::string& path) {
  if (path.empty()) {
    return false;
  }
  const std::optional<std::wstring> file = win32::toUtf16(path);
  if (!file) {
    return false;
  }
  // Shell extensions that handle the verb may be COM objects.
  const win32::ComApartment com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const HINSTANCE result =
      ::ShellExecuteW(nullptr, L"open", file->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // Values up to 32 are error codes.
  return reinterpret_cast<std::intptr_t>(result) > 32;
}

void openInBackground(const std::string& path) {
  try {
    runtime::startDetachedThread([path] {
      // The shell's verb handlers may be COM objects that need a single-threaded apartment; the
      // thread's own apartment lasts until the request has been handed over.
      const win32::ComApartment com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      openWithAssociatedProgram(path);
    });
  } catch (...) {
    // No thread (or no memory for the path's copy): the click opens nothing.
  }
}

}  // namespace tallowin::app
