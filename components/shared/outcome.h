// What a component's method answers: a JSON result or an error code with a message.
#ifndef TALLOWIN_COMPONENTS_SHARED_OUTCOME_H
#define TALLOWIN_COMPONENTS_SHARED_OUTCOME_H

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tallowin::components {

struct Outcome {
  bool ok = true;
  nlohmann::json result;
  std::string code;
  std::string message;
  // Runs once the reply is sent. It may end the component (a destroyed main window ends the
  // engine), so it must not reach back into it.
  std::function<void()> after_reply;

  static Outcome Success(nlohmann::json result = nullptr) {
    Outcome outcome;
    outcome.result = std::move(result);
    return outcome;
  }

  static Outcome Error(std::string code, std::string message) {
    Outcome outcome;
    outcome.ok = false;
    outcome.code = std::move(code);
    outcome.message = std::move(message);
    return outcome;
  }

  static Outcome BadArgument(std::string message) {
    return Error("bad_argument", std::move(message));
  }
};

}  // namespace tallowin::components

#endif
