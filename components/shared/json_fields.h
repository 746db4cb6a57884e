// Typed reads of a request argument's fields; each answers nothing when the field is missing or
// of another type.
#ifndef TALLOWIN_COMPONENTS_SHARED_JSON_FIELDS_H
#define TALLOWIN_COMPONENTS_SHARED_JSON_FIELDS_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tallowin::components {

std::optional<std::string> StringField(const nlohmann::json& object, const char* name);
std::optional<bool> BoolField(const nlohmann::json& object, const char* name);
std::optional<std::int64_t> IntegerField(const nlohmann::json& object, const char* name);

}  // namespace tallowin::components

#endif
