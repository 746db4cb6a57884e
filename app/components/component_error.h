#pragma once

#include <stdexcept>
#include <string>

namespace tallowin::app {

// A component answered a request with an error (or is not there to answer).
class ComponentError : public std::runtime_error {
 public:
  ComponentError(std::string code, const std::string& message)
      : std::runtime_error(message), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

 private:
  std::string code_;
};

}  // namespace tallowin::app
