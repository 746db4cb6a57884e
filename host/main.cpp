// The host program's entry: one copy per user, console, COM, the engine project, the main window
// and the message loop.

#include <objbase.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "host/debug_console.h"
#include "host/engine_project.h"
#include "host/entry_arguments.h"
#include "host/library_loading.h"
#include "host/restart_registration.h"
#include "host/single_instance.h"
#include "host/system_font_warmup.h"
#include "host/view_host_window.h"

namespace {

constexpr wchar_t kInstanceName[] = L"Tallowin";
// How long a later start waits for a running copy that is still starting to open its window.
constexpr std::chrono::seconds kHandOverPatience{5};
constexpr wchar_t kDataFolder[] = L"data";
constexpr wchar_t kMainWindowTitle[] = L"tallowin";
constexpr tallowin::host::LogicalPoint kMainWindowOrigin{10, 10};
constexpr tallowin::host::LogicalSize kMainWindowSize{1280, 720};
constexpr int kExitNormal = 0;
constexpr int kExitNoMainWindow = 1;

std::wstring InstanceName() {
#if defined(TALLOWIN_TEST_HOST)
  // The host built against the test engine: a test names the runs that count as copies of one
  // program in TALLOWIN_TEST_HOST_INSTANCE; any other run is a program of its own, so that tests
  // running side by side never meet.
  wchar_t chosen[64] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"TALLOWIN_TEST_HOST_INSTANCE", chosen, 64);
  if (length > 0 && length < 64) {
    return std::wstring(kInstanceName) + L"TestHost." + chosen;
  }
  return std::wstring(kInstanceName) + L"TestHost.Process" +
         std::to_wstring(::GetCurrentProcessId());
#else
  return kInstanceName;
#endif
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous_instance*/, PWSTR /*command_line*/,
                    int /*show_command*/) {
  using namespace tallowin::host;
  RestrictLibraryLoading();

  // Before anything else (window, engine, module, settings): a copy of this user's already runs,
  // it is brought to the front and this start ends.
  InstanceClaim claim(InstanceName());
  if (!claim.is_first() &&
      claim.HandOver(kHandOverPatience) != InstanceClaim::HandOverResult::kBecameFirst) {
    return kExitNormal;
  }
  // The installed fonts are read while the window, the engine and the module start; the module
  // holds them itself once its first frame is drawn.
  SystemFontWarmup fonts;

  // A console only where someone can read it: the parent's, or a new one under a debugger.
  if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
    OpenDebugConsole();
  }
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  EngineProject project(kDataFolder);
  project.entry_arguments = EntryArgumentsFromCommandLine();

  ViewHostWindow window(project);
  window.AtFirstFrame([&fonts] { fonts.LetGo(); });
  if (!window.Open(kMainWindowTitle, kMainWindowOrigin, kMainWindowSize)) {
    return kExitNoMainWindow;
  }
  window.SetQuitWhenClosed(true);
  claim.PublishMainWindow(window.own_window());
  // Only the copy that stays: a start that handed over has ended before this.
  RegisterForRestartAfterUpgrade();

  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }

  ::CoUninitialize();
  // Zero when the window ended the loop; what the application asked for when it ended it.
  return static_cast<int>(message.wParam);
}
