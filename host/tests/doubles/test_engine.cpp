// A stand-in for the UI engine library: answers as configured through the test controls and logs
// every call. Its view is a plain child window.
//
// Started by a program under test with the environment variable TALLOWIN_TEST_ENGINE_MODE:
//   "fail-view-controller"     CreateViewController fails;
//   "close-after-first-frame"  ForceRedraw draws a frame from the message loop, then the main
//                              window is asked to close; the call log is written to standard
//                              output when the view controller ends;
//   "stay-open"                ForceRedraw draws a frame from the message loop and the program
//                              runs until its main window is closed from outside; the call log
//                              is written to standard output when the view controller ends.

#include <windows.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "test_engine_control.h"

// Holds at most one pending callback; a null callback means that nothing waits for the next frame.
struct TallowinEngine {
  NextFrameCallback callback = nullptr;
  void* user_data = nullptr;
};

struct TallowinView {
  HWND window = nullptr;
};

// Owns its engine from CreateViewController until DestroyViewController. The view is a member, so
// the pointer from ViewOfController is valid only as long as the controller.
struct TallowinViewController {
  TallowinEngine* engine = nullptr;
  TallowinView view;
};

struct TallowinRegistrar {
  std::string name;
};

namespace {

constexpr UINT kDrawFrameMessage = WM_APP + 1;
constexpr wchar_t kViewClassName[] = L"TallowinTestEngineView";

// What a test can configure. With the defaults both creation calls succeed, the DPI is 96 (100 %
// scaling) and no top-level message counts as handled.
struct Settings {
  unsigned dpi = 96;
  bool fail_create_engine = false;
  bool fail_create_view_controller = false;
  std::map<UINT, LRESULT> handled_messages;
};

// Shared by the engine calls and the test controls. The three flags at the end come from the
// environment and are kept apart from the settings, so TestEngineReset leaves them alone.
struct State {
  Settings settings;
  std::string call_log;
  std::map<std::string, std::unique_ptr<TallowinRegistrar>> registrars;
  // Not owned: the engine of the latest successful CreateViewController, whose callback the next
  // drawn frame runs.
  TallowinEngine* last_engine = nullptr;
  bool draw_first_frame = false;
  bool close_after_first_frame = false;
  bool print_log_at_end = false;
};

State& state() {
  static State instance;
  return instance;
}

void Record(const std::string& call) {
  state().call_log += call + "\n";
}

std::string Utf8(const wchar_t* text) {
  if (text == nullptr) {
    return "(null)";
  }
  // The length includes the terminating null because the input length is -1: "abc" gives 4, so the
  // string gets 3 characters. A failed conversion gives 0 and an empty string.
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// Pads to four digits, so message 5 is logged as 0x0005; larger values simply get longer.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%04X", value);
  return text;
}

// Runs in each CreateEngine and only ever turns flags on. An unset variable leaves the buffer
// empty, which matches no mode.
void ApplyModeFromEnvironment() {
  wchar_t mode[64] = {};
  ::GetEnvironmentVariableW(L"TALLOWIN_TEST_ENGINE_MODE", mode, 64);
  const std::wstring value = mode;
  if (value == L"fail-view-controller") {
    state().settings.fail_create_view_controller = true;
  } else if (value == L"close-after-first-frame") {
    state().draw_first_frame = true;
    state().close_after_first_frame = true;
    state().print_log_at_end = true;
  } else if (value == L"stay-open") {
    state().draw_first_frame = true;
    state().print_log_at_end = true;
  }
}

bool RunNextFrameCallback(TallowinEngine* engine) {
  if (engine == nullptr || engine->callback == nullptr) {
    return false;
  }
  const NextFrameCallback callback = engine->callback;
  void* const user_data = engine->user_data;
  // Cleared before the call, so that the callback can set the next one without it being wiped
  // afterwards. Each callback therefore runs once.
  engine->callback = nullptr;
  engine->user_data = nullptr;
  callback(user_data);
  return true;
}

LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kDrawFrameMessage) {
    // The host's top-level window once the view has been reparented into it. Its visibility is
    // logged before and after the callback, which shows whether the callback made the main window
    // visible.
    const HWND root = ::GetAncestor(window, GA_ROOT);
    const auto visibility = [root] { return ::IsWindowVisible(root) ? "1" : "0"; };
    Record(std::string("FrameDrawn MainWindowVisible ") + visibility());
    RunNextFrameCallback(state().last_engine);
    Record(std::string("AfterFrame MainWindowVisible ") + visibility());
    // WM_CLOSE is posted, not sent, so this frame is finished before the window starts to close.
    if (state().close_after_first_frame) {
      ::PostMessageW(root, WM_CLOSE, 0, 0);
    }
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

HWND CreateViewWindow(int32_t width, int32_t height) {
  // The window class is registered once per process, on the first view; a second registration of
  // the same name would fail.
  static const bool registered = [] {
    WNDCLASSEXW view_class{};
    view_class.cbSize = sizeof(view_class);
    view_class.lpfnWndProc = ViewProcedure;
    view_class.hInstance = ::GetModuleHandleW(nullptr);
    view_class.lpszClassName = kViewClassName;
    return ::RegisterClassExW(&view_class) != 0;
  }();
  (void)registered;
  // A child of the message-only parent until the host reparents it.
  return ::CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                           HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// Writes to the standard output handle directly, past the buffers of the C and C++ streams, so no
// flush is needed.
void WriteLogToStandardOutput() {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), state().call_log.data(),
              static_cast<DWORD>(state().call_log.size()), &written, nullptr);
}

}  // namespace

extern "C" {

EngineHandle CreateEngine(const EngineStartOptions* options) {
  ApplyModeFromEnvironment();
  std::string call = "CreateEngine assets=" + Utf8(options->asset_folder_path) +
                     " icu=" + Utf8(options->icu_data_path) +
                     " module=" + Utf8(options->module_path) + " entry=[" +
                     options->entry_point_name + "] arguments=";
  // Null and a list are logged differently: no array gives arguments=null, while the two arguments
  // a and b give arguments=[a],[b].
  if (options->arguments == nullptr) {
    call += "null";
  } else {
    for (int32_t index = 0; index < options->argument_count; ++index) {
      call += std::string(index == 0 ? "[" : ",[") + options->arguments[index] + "]";
    }
  }
  call += " options=" + std::to_string(options->option_1) + "," + std::to_string(options->option_2);
  Record(call);
  // Checked after the call is recorded, so a failed start appears in the log too.
  if (state().settings.fail_create_engine) {
    return nullptr;
  }
  return new TallowinEngine;
}

MessengerHandle EngineMessenger(EngineHandle engine) {
  Record(engine == nullptr ? "EngineMessenger null" : "EngineMessenger");
  // The engine's address doubles as the messenger handle, so a null engine gives a null messenger.
  // It is a token and must not be read as a messenger object.
  return reinterpret_cast<MessengerHandle>(engine);
}

ViewControllerHandle CreateViewController(int32_t width, int32_t height, EngineHandle engine) {
  Record("CreateViewController " + std::to_string(width) + "x" + std::to_string(height) +
         (engine == nullptr ? " null" : ""));
  if (engine == nullptr) {
    return nullptr;
  }
  if (state().settings.fail_create_view_controller) {
    // Taken over also on failure.
    delete engine;
    return nullptr;
  }
  auto* controller = new TallowinViewController;
  controller->engine = engine;
  controller->view.window = CreateViewWindow(width, height);
  // Set only on success, so a failed creation never leaves a deleted engine here.
  state().last_engine = engine;
  return controller;
}

ViewHandle ViewOfController(ViewControllerHandle controller) {
  Record("ViewOfController");
  return controller == nullptr ? nullptr : &controller->view;
}

HWND ViewWindow(ViewHandle view) {
  Record("ViewWindow");
  return view == nullptr ? nullptr : view->window;
}

RegistrarHandle RegistrarFor(EngineHandle /*engine*/, const char* registration_name) {
  Record(std::string("RegistrarFor ") + registration_name);
  // One registrar per name: the first request creates it and later ones return the same pointer.
  // The map holds it through a unique_ptr and nothing here removes it, so the handle stays valid.
  auto& registrar = state().registrars[registration_name];
  if (registrar == nullptr) {
    registrar = std::make_unique<TallowinRegistrar>(TallowinRegistrar{registration_name});
  }
  return registrar.get();
}

void SetNextFrameCallback(EngineHandle engine, NextFrameCallback callback, void* user_data) {
  Record("SetNextFrameCallback");
  if (engine == nullptr) {
    return;
  }
  // Replaces a callback that has not run yet; the earlier one is then never called.
  engine->callback = callback;
  engine->user_data = user_data;
}

void ForceRedraw(ViewControllerHandle controller) {
  Record("ForceRedraw");
  // The frame is posted and so drawn from the message loop, after the caller has returned. Without
  // a mode that draws frames the call is only logged, and a test draws with TestEngineDrawFrame.
  if (controller != nullptr && state().draw_first_frame) {
    ::PostMessageW(controller->view.window, kDrawFrameMessage, 0, 0);
  }
}

// Answers from the configured messages. The result is written only when the message is handled;
// otherwise the caller's value stays untouched.
bool HandleTopLevelMessage(ViewControllerHandle controller, HWND /*window*/, UINT message,
                           WPARAM /*wparam*/, LPARAM /*lparam*/, LRESULT* result) {
  Record("HandleTopLevelMessage " + Hex(message));
  if (controller == nullptr) {
    return false;
  }
  const auto handled = state().settings.handled_messages.find(message);
  if (handled == state().settings.handled_messages.end()) {
    return false;
  }
  *result = handled->second;
  return true;
}

void ReloadSystemFonts(EngineHandle /*engine*/) {
  Record("ReloadSystemFonts");
}

void DestroyViewController(ViewControllerHandle controller) {
  Record("DestroyViewController");
  if (controller == nullptr) {
    return;
  }
  // The view window may be gone already, since Windows destroys child windows together with their
  // parent.
  if (::IsWindow(controller->view.window)) {
    ::DestroyWindow(controller->view.window);
  }
  // Forgotten before the engine is deleted, so that a later TestEngineDrawFrame returns false
  // instead of reaching a deleted engine.
  if (state().last_engine == controller->engine) {
    state().last_engine = nullptr;
  }
  delete controller->engine;
  delete controller;
  // Printed last, so the log includes this call and whatever was recorded while the view window
  // was being destroyed.
  if (state().print_log_at_end) {
    WriteLogToStandardOutput();
  }
}

void DestroyEngine(EngineHandle engine) {
  Record("DestroyEngine");
  delete engine;
}

unsigned DpiForMonitor(HMONITOR monitor) {
  Record(monitor == nullptr ? "DpiForMonitor null" : "DpiForMonitor");
  return state().settings.dpi;
}

void ResyncOutputStreams(void) {
  Record("ResyncOutputStreams");
}

// Clears the settings and the log only. Registrars, the last engine and the flags from the
// environment survive, so handles from before the reset remain usable.
void TestEngineReset(void) {
  state().settings = Settings{};
  state().call_log.clear();
}

void TestEngineSetDpi(unsigned dpi) {
  state().settings.dpi = dpi;
}

void TestEngineFailCreateEngine(bool fail) {
  state().settings.fail_create_engine = fail;
}

void TestEngineFailCreateViewController(bool fail) {
  state().settings.fail_create_view_controller = fail;
}

void TestEngineHandleMessage(UINT message, LRESULT result) {
  state().settings.handled_messages[message] = result;
}

// Draws at once, without a message loop and without a log line of its own. False means that no
// callback was waiting.
bool TestEngineDrawFrame(void) {
  return RunNextFrameCallback(state().last_engine);
}

// Lets other test doubles write into the same log, which keeps their calls in order with the
// engine's.
void TestEngineRecord(const char* call) {
  Record(call);
}

const char* TestEngineRegistrarName(RegistrarHandle registrar) {
  return registrar == nullptr ? "(null)" : registrar->name.c_str();
}

// Returns the full log length without the terminator, even when the copy is cut short: a log of 10
// characters and a buffer of 5 copy 4 characters and return 10. A null buffer just asks for the
// length, so a caller can then allocate one more than that.
size_t TestEngineCallLog(char* buffer, size_t size) {
  const std::string& log = state().call_log;
  if (buffer != nullptr && size > 0) {
    const size_t copied = log.size() < size - 1 ? log.size() : size - 1;
    log.copy(buffer, copied);
    buffer[copied] = '\0';
  }
  return log.size();
}

}  // extern "C"
