#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tallowin::app {

// JSON values keep their keys in insertion order, as the settings file is read and written.
using Json = nlohmann::ordered_json;

// A JSON value of the wrong type where the settings document needs another.
class JsonTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The value of `key` in `object`, or nullptr when the key is missing or null: both mean "take the
// default" in the settings document.
const Json* presentValue(const Json& object, const char* key);

// The value as a signed 64-bit integer; none for a number with fraction or exponent (10.0 is not
// an integer), for one out of range, and for anything that is not a number.
std::optional<std::int64_t> integerValue(const Json& value);

// Compact JSON text: no white space between tokens, every non-ASCII character written as itself,
// only what JSON requires escaped.
std::string encodeCompact(const Json& value);

// Appends `text` as a JSON string exactly as encodeCompact writes it (quotation marks, reverse
// solidus and control characters escaped; invalid UTF-8 replaced).
void appendJsonString(std::string& out, std::string_view text);

}  // namespace tallowin::app
