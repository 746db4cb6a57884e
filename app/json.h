#pragma once

#include <nlohmann/json.hpp>

namespace tallowin::app {

// JSON values keep their keys in insertion order, as the settings file is read and written.
using Json = nlohmann::ordered_json;

// A JSON value of the wrong type where the settings document needs another.
class JsonTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Compact JSON text: no white space between tokens, every non-ASCII character written as itself,
// only what JSON requires escaped.
std::string encodeCompact(const Json& value);

}  // namespace tallowin::app
