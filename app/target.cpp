#include "app/target.h"

#include <limits>

namespace tallowin::app {
namespace {

// The value of `key`, or nullptr when the key is missing or null: both mean "take the default".
const Json* present(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    return nullptr;
  }
  return &*it;
}

[[noreturn]] void wrongType(const char* key, const char* expected) {
  throw JsonTypeError(std::string("target: \"") + key + "\" is not " + expected);
}

}  // namespace

Target Target::fromJson(const Json& object) {
  if (!object.is_object()) {
    throw JsonTypeError("target: not an object");
  }
  Target target;
  const Json* path = present(object, "path");
  if (path == nullptr || !path->is_string()) {
    wrongType("path", "a string");
  }
  target.path = path->get<std::string>();

  if (const Json* enabled = present(object, "enabled")) {
    if (!enabled->is_boolean()) {
      wrongType("enabled", "a boolean");
    }
    target.enabled = enabled->get<bool>();
  }
  if (const Json* modified = present(object, "modified")) {
    if (!modified->is_string()) {
      wrongType("modified", "a string");
    }
    target.modified = DateTime::parseIso8601(modified->get_ref<const std::string&>());
  }
  if (const Json* size = present(object, "size")) {
    // Integers only: 10.0 is a float to the parser. Large positive numbers come as unsigned.
    if (size->is_number_unsigned()) {
      if (size->get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        wrongType("size", "a signed 64-bit integer");
      }
    } else if (!size->is_number_integer()) {
      wrongType("size", "an integer");
    }
    target.size = size->get<std::int64_t>();
  }
  return target;
}

Json Target::toJson() const {
  Json object = Json::object();
  object["path"] = path;
  object["enabled"] = enabled;
  object["modified"] = modified ? Json(modified->toIso8601()) : Json(nullptr);
  object["size"] = size ? Json(*size) : Json(nullptr);
  return object;
}

std::string Target::name() const {
  // Windows paths may use either separator; the name is what follows the last one.
  const std::size_t last = path.find_last_of("\\/");
  return last == std::string::npos ? path : path.substr(last + 1);
}

}  // namespace tallowin::app
