#include "app/watch/json.h"

#include <limits>

namespace tallowin::app {

const Json* presentValue(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    return nullptr;
  }
  return &*it;
}

std::optional<std::int64_t> integerValue(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) {
    return value.get<std::int64_t>();
  }
  return std::nullopt;
}

std::string encodeCompact(const Json& value) {
  // No indentation: no white space between tokens. ensure_ascii off: UTF-8 written as itself.
  // Invalid UTF-8 in a string is replaced rather than failing the whole save.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tallowin::app
