#include "shared/component_glue.h"

#include <exception>
#include <string>

namespace tallowin::components {

namespace {

nlohmann::json ParseArgument(const char* argument_json) {
  if (argument_json == nullptr) {
    return nlohmann::json::value_t::discarded;
  }
  return nlohmann::json::parse(argument_json, nullptr, /*allow_exceptions=*/false);
}

}  // namespace

void Answer(
    ReplyHandle reply, const char* method, const char* argument_json,
    const std::function<Outcome(std::string_view, const nlohmann::json&)>& handle) noexcept {
  std::function<void()> after_reply;
  try {
    Outcome outcome = handle(method == nullptr ? "" : method, ParseArgument(argument_json));
    after_reply = std::move(outcome.after_reply);
    if (outcome.ok) {
      ::ReplySuccess(reply, outcome.result.dump().c_str());
    } else {
      ::ReplyError(reply, outcome.code.c_str(), outcome.message.c_str());
    }
  } catch (const std::exception& error) {
    ::ReplyError(reply, "internal_error", error.what());
    return;
  } catch (...) {
    ::ReplyError(reply, "internal_error", "unexpected failure");
    return;
  }
  if (after_reply) {
    try {
      after_reply();
    } catch (...) {
    }
  }
}

void SendEvent(RegistrarHandle registrar, const char* event, const nlohmann::json& argument) {
  ::RegistrarSendEvent(registrar, event, argument.dump().c_str());
}

}  // namespace tallowin::components
