// The fake engine for one test: started on construction, ended (components cleaned up) on
// destruction, with typed access to what the components answered and sent.
#ifndef TALLOWIN_COMPONENTS_TESTS_SUPPORT_FAKE_ENGINE_SESSION_H
#define TALLOWIN_COMPONENTS_TESTS_SUPPORT_FAKE_ENGINE_SESSION_H

#include <windows.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "fake_engine/fake_engine.h"

namespace tallowin::components::testing {

struct Reply {
  enum class State { kPending, kSuccess, kError, kAnsweredTwice } state;
  // The result for a success, the code for an error.
  nlohmann::json value;

  static Reply Success(nlohmann::json result) { return {State::kSuccess, std::move(result)}; }
  static Reply Error(const std::string& code) { return {State::kError, code}; }
  bool operator==(const Reply&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reply& reply);

struct Event {
  std::string component;
  std::string name;
  nlohmann::json argument;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& event);

class FakeEngineSession {
 public:
  FakeEngineSession() { ::FakeEngineStart(); }
  ~FakeEngineSession() { ::FakeEngineEnd(); }
  FakeEngineSession(const FakeEngineSession&) = delete;
  FakeEngineSession& operator=(const FakeEngineSession&) = delete;

  // Registers a component (by its entry) under the registration name.
  RegistrarHandle Register(const char* name, void (*entry)(RegistrarHandle registrar));

  Reply Request(RegistrarHandle registrar, const char* method,
                const nlohmann::json& argument = nlohmann::json::object());
  // A request whose argument text is given as it is.
  Reply RequestText(RegistrarHandle registrar, const char* method, const char* argument);

  std::vector<Event> Events() const;

  void End() { ::FakeEngineEnd(); }
};

// Dispatches what the thread's queue holds, a bounded number of messages.
void PumpMessages();

// Whether the shell has the program's notification-area icon for this owner.
bool ShellHasIcon(HWND owner);

}  // namespace tallowin::components::testing

#endif
