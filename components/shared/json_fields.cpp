/*
 * Looks up one named member of a JSON object and copies it out only when it already has the asked
 * type; nothing is converted. The three readers share one lookup, which gives a pointer into the
 * caller's object, or null when the value is no object or lacks the name.
 */
#include "shared/json_fields.h"

#include <limits>

namespace tallowin::components {

namespace {

const nlohmann::json* Field(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) {
    return nullptr;
  }
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::optional<std::string> StringField(const nlohmann::json& object, const char* name) {
  const nlohmann::json* field = Field(object, name);
  if (field == nullptr || !field->is_string()) {
    return std::nullopt;
  }
  return field->get<std::string>();
}

std::optional<bool> BoolField(const nlohmann::json& object, const char* name) {
  const nlohmann::json* field = Field(object, name);
  if (field == nullptr || !field->is_boolean()) {
    return std::nullopt;
  }
  return field->get<bool>();
}

std::optional<std::int64_t> IntegerField(const nlohmann::json& object, const char* name) {
  const nlohmann::json* field = Field(object, name);
  if (field == nullptr) {
    return std::nullopt;
  }
  // Asked first because is_number_integer also holds for unsigned numbers, and one above
  // 9223372036854775807 would turn negative in the cast.
  if (field->is_number_unsigned()) {
    const auto value = field->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
  }
  if (field->is_number_integer()) {
    return field->get<std::int64_t>();
  }
  // Numbers stored as floating point end here, so 3.0 is refused as well as 3.5.
  return std::nullopt;
}

}  // namespace tallowin::components
