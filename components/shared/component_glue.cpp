#include "shared/component_glue.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

namespace tallowin::components {

namespace {

// Long enough for an exception's usual text; a longer one is cut.
constexpr int kFaultLineLength = 512;

nlohmann::json ParseArgument(const char* argument_json) {
  if (argument_json == nullptr) {
    return nlohmann::json::value_t::discarded;
  }
  return nlohmann::json::parse(argument_json, nullptr, /*allow_exceptions=*/false);
}

// What was thrown, as far as it tells.
const char* FaultText(const std::exception_ptr& fault) noexcept {
  if (fault == nullptr) {
    return "no exception";
  }
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an exception that is not a std::exception";
  }
}

}  // namespace

void ReportFault(const char* action, const char* subject, std::exception_ptr fault) noexcept {
  // Formatted in fixed buffers: reporting must not fail for want of memory.
  char line[kFaultLineLength];
  if (subject != nullptr) {
    std::snprintf(line, sizeof(line), "Tallowin component: %s \"%s\" failed: %s\n", action, subject,
                  FaultText(fault));
  } else {
    std::snprintf(line, sizeof(line), "Tallowin component: %s failed: %s\n", action,
                  FaultText(fault));
  }
  // The texts are UTF-8 (method names, messages of our own and of the JSON library); a cut or
  // invalid sequence becomes U+FFFD.
  wchar_t wide[kFaultLineLength];
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, line, -1, wide, kFaultLineLength);
  if (length > 0) {
    ::OutputDebugStringW(wide);
  } else {
    ::OutputDebugStringA(line);
  }
}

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
  } catch (...) {
    const std::exception_ptr fault = std::current_exception();
    ReportFault("request", method, fault);
    ::ReplyError(reply, "internal_error", FaultText(fault));
    return;
  }
  if (after_reply) {
    RunGuarded("after the reply to", method, after_reply);
  }
}

void SendEvent(RegistrarHandle registrar, const char* event, const nlohmann::json& argument) {
  ::RegistrarSendEvent(registrar, event, argument.dump().c_str());
}

}  // namespace tallowin::components
