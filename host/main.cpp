// The host program's entry: console, COM, the engine project, the main window and the message
// loop.

#include <objbase.h>
#include <windows.h>

#include "host/debug_console.h"
#include "host/engine_project.h"
#include "host/entry_arguments.h"
#include "host/view_host_window.h"

namespace {

constexpr wchar_t kDataFolder[] = L"data";
constexpr wchar_t kMainWindowTitle[] = L"tallowin";
constexpr tallowin::host::LogicalPoint kMainWindowOrigin{10, 10};
constexpr tallowin::host::LogicalSize kMainWindowSize{1280, 720};
constexpr int kExitNormal = 0;
constexpr int kExitNoMainWindow = 1;

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous_instance*/, PWSTR /*command_line*/,
                    int /*show_command*/) {
  using namespace tallowin::host;

  // A console only where someone can read it: the parent's, or a new one under a debugger.
  if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
    OpenDebugConsole();
  }
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  EngineProject project(kDataFolder);
  project.entry_arguments = EntryArgumentsFromCommandLine();

  ViewHostWindow window(project);
  if (!window.Open(kMainWindowTitle, kMainWindowOrigin, kMainWindowSize)) {
    return kExitNoMainWindow;
  }
  window.SetQuitWhenClosed(true);

  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }

  ::CoUninitialize();
  return kExitNormal;
}
