/*
 * Plays the engine for component tests, with one global state behind a C interface. A request
 * passes a fresh reply to the registrar's handler, and the answer is stored under the request's
 * number for the test to read. Window messages go to the delegates first, then to the default
 * procedure. The mutex guards the answers and events; registrars, delegates and the window are
 * used without it. Starting ends the previous components before it destroys their window and
 * clears the records.
 */
#include "fake_engine/fake_engine.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct TallowinRegistrar {
  std::string name;
  RequestHandler handler = nullptr;
  void* user_data = nullptr;
  ComponentCleanup cleanup = nullptr;
};

// Allocated for each request and deleted once answered, so the handle must not be used after that.
struct TallowinReply {
  int request;
};

namespace {

struct Delegate {
  int id;
  TopLevelMessageDelegate function;
  void* user_data;
};

// The state is 0 while unanswered, 1 after a success, with the result's JSON as text, and 2 after
// an error, with the error code as text.
struct Answer {
  int state = 0;
  std::string text;
};

struct Event {
  std::string component;
  std::string name;
  std::string argument;
};

struct Engine {
  // Held by pointer so that the handles given out stay valid when the vector grows.
  std::vector<std::unique_ptr<TallowinRegistrar>> registrars;
  std::vector<Delegate> delegates;
  // Not reset by a new start, so an id kept from an earlier session cannot name a newer delegate.
  int next_delegate_id = 1;
  HWND main_window = nullptr;
  bool end_on_destroy = false;
  std::wstring asset_folder = L"data\\assets";
  std::mutex mutex;  // replies and events may come from any thread
  std::vector<Answer> answers;
  std::vector<Event> events;
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

void Answered(ReplyHandle reply, int state, std::string text) {
  Engine& engine = TheEngine();
  {
    std::lock_guard lock(engine.mutex);
    Answer& answer = engine.answers.at(static_cast<std::size_t>(reply->request));
    answer.state = answer.state == 0 ? state : 3;
    answer.text = std::move(text);
  }
  delete reply;
}

bool OfferToDelegates(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  Engine& engine = TheEngine();
  // Delegates may add or remove others while they run, which would upset a loop over the live
  // list. One added meanwhile waits for the next message; one removed is skipped by its id. The
  // first to return true ends the round.
  const std::vector<Delegate> snapshot = engine.delegates;
  for (const Delegate& delegate : snapshot) {
    // One delegate may end the engine and with it the others.
    const bool still_added =
        std::any_of(engine.delegates.begin(), engine.delegates.end(),
                    [&delegate](const Delegate& added) { return added.id == delegate.id; });
    if (still_added &&
        delegate.function(delegate.user_data, window, message, wparam, lparam, result)) {
      return true;
    }
  }
  return false;
}

LRESULT CALLBACK MainWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (OfferToDelegates(window, message, wparam, lparam, &result)) {
    return result;
  }
  Engine& engine = TheEngine();
  // Comes after the delegates, so they see WM_DESTROY before the cleanups run, and one that takes
  // the message prevents this step.
  if (message == WM_DESTROY && engine.end_on_destroy) {
    FakeEngineEnd();
  }
  // The last message a window gets. The comparison keeps an older window's end from clearing a
  // newer main window.
  if (message == WM_NCDESTROY && engine.main_window == window) {
    engine.main_window = nullptr;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

const wchar_t* MainWindowClass() {
  // The static's initializer registers the class once, on the first call.
  static const wchar_t* const name = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &MainWindowProcedure;
    window_class.hInstance = ::GetModuleHandleW(L"components_fake_engine.dll");
    window_class.lpszClassName = L"TallowinFakeEngineMainWindow";
    ::RegisterClassExW(&window_class);
    return window_class.lpszClassName;
  }();
  return name;
}

}  // namespace

extern "C" {

void FakeEngineStart(void) {
  Engine& engine = TheEngine();
  // Cleanups run while the window still exists, so they can still reach it.
  FakeEngineEnd();
  if (engine.main_window != nullptr) {
    ::DestroyWindow(engine.main_window);
  }
  engine.main_window = nullptr;
  engine.end_on_destroy = false;
  engine.asset_folder = L"data\\assets";
  std::lock_guard lock(engine.mutex);
  engine.answers.clear();
  engine.events.clear();
}

void FakeEngineEnd(void) {
  Engine& engine = TheEngine();
  std::vector<std::unique_ptr<TallowinRegistrar>> ending;
  // Emptying the list first means that a cleanup which destroys the main window, and so comes back
  // here, finds nothing to clean up twice. The registrars live until this function returns.
  // Delegates are not dropped here: each cleanup has to remove its own.
  ending.swap(engine.registrars);
  for (const auto& registrar : ending) {
    if (registrar->cleanup != nullptr) {
      registrar->cleanup(registrar->user_data);
    }
  }
}

// Asking again for a name gives the same registrar until the engine ends, after which the handle
// is dead.
RegistrarHandle FakeEngineRegistrar(const char* name) {
  Engine& engine = TheEngine();
  for (const auto& registrar : engine.registrars) {
    if (registrar->name == name) {
      return registrar.get();
    }
  }
  engine.registrars.push_back(std::make_unique<TallowinRegistrar>());
  engine.registrars.back()->name = name;
  return engine.registrars.back().get();
}

HWND FakeEngineOpenMainWindow(void) {
  Engine& engine = TheEngine();
  // Messages sent during creation reach the delegates before main_window is set to the new window.
  engine.main_window = ::CreateWindowExW(
      0, MainWindowClass(), L"main", WS_OVERLAPPEDWINDOW, 10, 10, 400, 300, nullptr, nullptr,
      ::GetModuleHandleW(L"components_fake_engine.dll"), nullptr);
  return engine.main_window;
}

void FakeEngineEndOnDestroy(bool end) {
  TheEngine().end_on_destroy = end;
}

void FakeEngineSetAssetFolder(const wchar_t* folder) {
  TheEngine().asset_folder = folder;
}

int FakeEngineRequest(RegistrarHandle registrar, const char* method, const char* argument_json) {
  Engine& engine = TheEngine();
  int request = 0;
  {
    // The lock is released before the handler runs, since a handler that answers at once takes the
    // same mutex. The number is the answer's index, so the first request after a start is 0.
    std::lock_guard lock(engine.mutex);
    request = static_cast<int>(engine.answers.size());
    engine.answers.emplace_back();
  }
  auto* reply = new TallowinReply{request};
  if (registrar->handler == nullptr) {
    ReplyError(reply, "unavailable", "no handler");
  } else {
    registrar->handler(registrar->user_data, method, argument_json, reply);
  }
  return request;
}

int FakeEngineReplyState(int request) {
  Engine& engine = TheEngine();
  std::lock_guard lock(engine.mutex);
  // A number that was never given out makes at() throw.
  return engine.answers.at(static_cast<std::size_t>(request)).state;
}

// The lock covers only the lookup. Copy the text before another request is made, since a growing
// vector moves its strings.
const char* FakeEngineReplyText(int request) {
  Engine& engine = TheEngine();
  std::lock_guard lock(engine.mutex);
  return engine.answers.at(static_cast<std::size_t>(request)).text.c_str();
}

int FakeEngineEventCount(void) {
  Engine& engine = TheEngine();
  std::lock_guard lock(engine.mutex);
  return static_cast<int>(engine.events.size());
}

// As with reply texts, the pointer holds only until further events are recorded or a start clears
// them.
const char* FakeEngineEventComponent(int index) {
  Engine& engine = TheEngine();
  std::lock_guard lock(engine.mutex);
  return engine.events.at(static_cast<std::size_t>(index)).component.c_str();
}

const char* FakeEngineEventName(int index) {
  Engine& engine = TheEngine();
  std::lock_guard lock(engine.mutex);
  return engine.events.at(static_cast<std::size_t>(index)).name.c_str();
}

const char* FakeEngineEventArgument(int index) {
  Engine& engine = TheEngine();
  std::lock_guard lock(engine.mutex);
  return engine.events.at(static_cast<std::size_t>(index)).argument.c_str();
}

int FakeEngineDelegateCount(void) {
  return static_cast<int>(TheEngine().delegates.size());
}

void RegistrarSetRequestHandler(RegistrarHandle registrar, RequestHandler handler, void* user_data,
                                ComponentCleanup cleanup) {
  registrar->handler = handler;
  registrar->user_data = user_data;
  registrar->cleanup = cleanup;
}

void ReplySuccess(ReplyHandle reply, const char* result_json) {
  Answered(reply, 1, result_json);
}

// The message is dropped, so tests can compare only the code.
void ReplyError(ReplyHandle reply, const char* code, const char* /*message*/) {
  Answered(reply, 2, code);
}

void RegistrarSendEvent(RegistrarHandle registrar, const char* event, const char* argument_json) {
  Engine& engine = TheEngine();
  std::lock_guard lock(engine.mutex);
  engine.events.push_back({registrar->name, event, argument_json});
}

// Null before a window is opened and again once it is gone.
HWND RegistrarMainWindow(RegistrarHandle /*registrar*/) {
  return TheEngine().main_window;
}

const wchar_t* RegistrarAssetFolder(RegistrarHandle /*registrar*/) {
  return TheEngine().asset_folder.c_str();
}

int RegistrarAddTopLevelMessageDelegate(RegistrarHandle /*registrar*/,
                                        TopLevelMessageDelegate delegate, void* user_data) {
  Engine& engine = TheEngine();
  engine.delegates.push_back({engine.next_delegate_id, delegate, user_data});
  // Gives back the id just stored, then moves on to the next.
  return engine.next_delegate_id++;
}

// An id that is not in the list removes nothing.
void RegistrarRemoveTopLevelMessageDelegate(RegistrarHandle /*registrar*/, int id) {
  auto& delegates = TheEngine().delegates;
  delegates.erase(std::remove_if(delegates.begin(), delegates.end(),
                                 [id](const Delegate& delegate) { return delegate.id == id; }),
                  delegates.end());
}

}  // extern "C"
