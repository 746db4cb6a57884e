/*
 * Turns the fake engine's global functions into values that tests can compare and print. A request
 * goes out as JSON text, and its state and answer are read back at once into a Reply; events are
 * copied out by index, in the engine's order. The session object holds no data of its own: the
 * state sits behind those functions.
 */
#include "support/fake_engine_session.h"

#include <shellapi.h>

#include "shared/shell_icon.h"

namespace tallowin::components::testing {

std::ostream& operator<<(std::ostream& out, const Reply& reply) {
  // In the order of Reply::State, whose value is the index: kAnsweredTwice is 3.
  static const char* const kStates[] = {"pending", "success", "error", "answered twice"};
  return out << kStates[static_cast<int>(reply.state)] << ' ' << reply.value.dump();
}

std::ostream& operator<<(std::ostream& out, const Event& event) {
  return out << event.component << '.' << event.name << ' ' << event.argument.dump();
}

RegistrarHandle FakeEngineSession::Register(const char* name,
                                            void (*entry)(RegistrarHandle registrar)) {
  const RegistrarHandle registrar = ::FakeEngineRegistrar(name);
  entry(registrar);
  return registrar;
}

Reply FakeEngineSession::Request(RegistrarHandle registrar, const char* method,
                                 const nlohmann::json& argument) {
  return RequestText(registrar, method, argument.dump().c_str());
}

Reply FakeEngineSession::RequestText(RegistrarHandle registrar, const char* method,
                                     const char* argument) {
  const int request = ::FakeEngineRequest(registrar, method, argument);
  // Read once, straight after the request: an answer that comes later leaves this Reply pending.
  const auto state = static_cast<Reply::State>(::FakeEngineReplyState(request));
  const std::string text = ::FakeEngineReplyText(request);
  switch (state) {
    case Reply::State::kSuccess:
      return Reply::Success(nlohmann::json::parse(text));
    case Reply::State::kError:
      return Reply::Error(text);
    default:
      // Pending or answered twice: equal to no Success or Error, so a comparison with either fails
      // and prints the state.
      return {state, text};
  }
}

std::vector<Event> FakeEngineSession::Events() const {
  std::vector<Event> events;
  const int count = ::FakeEngineEventCount();
  for (int index = 0; index < count; ++index) {
    events.push_back({::FakeEngineEventComponent(index), ::FakeEngineEventName(index),
                      nlohmann::json::parse(::FakeEngineEventArgument(index))});
  }
  return events;
}

void PumpMessages() {
  MSG message;
  // The bound ends the loop even if handling one message keeps posting another.
  for (int count = 0; count < 1000 && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++count) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

bool ShellHasIcon(HWND owner) {
  // Changing an icon that is not there fails.
  NOTIFYICONDATAW data = ShellIconData(owner);
  return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

}  // namespace tallowin::components::testing
