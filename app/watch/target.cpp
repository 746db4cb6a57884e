/*
 * Turns a watched-file record into JSON and back, and decides whether a file's time differs from
 * the recorded one. Reading remembers whether the time came from a text that is not UTC, and the
 * later comparison is more lenient when it did. A value of the wrong type ends the read with an
 * exception, so no half-filled record is returned.
 */
#include "app/watch/target.h"

#include <optional>

namespace tallowin::app {
namespace {

[[noreturn]] void wrongType(const char* key, const char* expected) {
  throw JsonTypeError(std::string("target: \"") + key + "\" is not " + expected);
}

}  // namespace

Target Target::fromJson(const Json& object) {
  if (!object.is_object()) {
    throw JsonTypeError("target: not an object");
  }
  Target target;
  const Json* path = presentValue(object, "path");
  if (path == nullptr || !path->is_string()) {
    // wrongType does not return, so below this check the pointer is non-null and holds a string.
    wrongType("path", "a string");
  }
  target.path = path->get<std::string>();

  if (const Json* enabled = presentValue(object, "enabled")) {
    if (!enabled->is_boolean()) {
      wrongType("enabled", "a boolean");
    }
    target.enabled = enabled->get<bool>();
  }
  if (const Json* modified = presentValue(object, "modified")) {
    if (!modified->is_string()) {
      wrongType("modified", "a string");
    }
    target.modified = DateTime::parseIso8601(modified->get_ref<const std::string&>());
    target.modifiedFromLocalText = !target.modified->isUtc();
  }
  if (const Json* size = presentValue(object, "size")) {
    const std::optional<std::int64_t> value = integerValue(*size);
    if (!value) {
      wrongType("size", "a signed 64-bit integer");
    }
    target.size = *value;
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

bool Target::modifiedDiffersFrom(const DateTime& fileTime) const {
  if (!modified || *modified == fileTime) {
    return false;
  }
  // With the flag set, a recorded 01:30 in the repeated hour also matches a file time of 01:30 one
  // hour later.
  return !(modifiedFromLocalText && modified->sameLocalWallClockAs(fileTime));
}

std::string Target::name() const {
  // Windows paths may use either separator; the name is what follows the last one.
  const std::size_t last = path.find_last_of("\\/");
  // "C:\logs\a.txt" has its last separator at 7 and gives "a.txt"; a path ending in a separator
  // gives an empty name.
  return last == std::string::npos ? path : path.substr(last + 1);
}

}  // namespace tallowin::app
