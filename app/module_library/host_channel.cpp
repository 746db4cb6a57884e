/*
 * Pairs the engine's answers with the coroutines waiting for them, and passes component events to
 * their handlers. A request stores a completion under a fresh id and suspends; reply() looks it up
 * by that id and resolves or fails it, so the request ends with a value or an exception. Events
 * carry no id and are routed by component name.
 */
#include "app/module_library/host_channel.h"

#include "app/components/component_error.h"

namespace tallowin::app {

HostChannel::HostChannel(runtime::Loop& loop, const TallowinHost& host)
    : loop_(loop), host_(host) {}

runtime::Task<Json> HostChannel::request(const std::string& component, const std::string& method,
                                         Json argument) {
  const std::uint64_t id = nextId_++;
  runtime::Completion<Json> answer(loop_);
  // Stored before sending, so a reply that arrives during send_request already finds its entry.
  pending_.emplace(id, answer);
  const std::string text = argument.dump();
  host_.send_request(host_.context, id, component.c_str(), method.c_str(), text.c_str());
  Json result = co_await answer;
  co_return result;
}

void HostChannel::reply(std::uint64_t id, bool ok, const char* json, const char* code,
                        const char* message) {
  const auto found = pending_.find(id);
  // An unknown id, or a second reply to the same one, is dropped.
  if (found == pending_.end()) {
    return;
  }
  runtime::Completion<Json> answer = found->second;
  pending_.erase(found);
  if (!ok) {
    answer.fail(std::make_exception_ptr(
        ComponentError(code ? code : "", message ? message : "the component failed")));
    return;
  }
  // A null pointer counts as JSON null. With exceptions off, malformed text gives a discarded
  // value instead of throwing.
  Json result = Json::parse(json ? json : "null", nullptr, false);
  if (result.is_discarded()) {
    answer.fail(
        std::make_exception_ptr(ComponentError("bad_reply", "the component's answer is not JSON")));
    return;
  }
  answer.resolve(std::move(result));
}

// An empty handler removes the component's registration.
void HostChannel::setEventHandler(const std::string& component, EventHandler handler) {
  if (handler) {
    handlers_[component] = std::move(handler);
  } else {
    handlers_.erase(component);
  }
}

void HostChannel::event(const char* component, const char* event, const char* argumentJson) {
  const auto found = handlers_.find(component ? component : "");
  if (found == handlers_.end()) {
    return;
  }
  Json argument = Json::parse(argumentJson ? argumentJson : "null", nullptr, false);
  if (argument.is_discarded()) {
    return;
  }
  // A copy: the handler may replace itself.
  const EventHandler handler = found->second;
  handler(event ? event : "", argument);
}

}  // namespace tallowin::app
