#include "app/watch/settings_document.h"

#include <optional>
#include <string>

namespace tallowin::app {
namespace {

// Reads a target leniently: no valid path means no target; every other field that does not read
// takes its default. Each field is tried on its own through Target::fromJson, so the record's own
// rules decide. Only scalars are tried: every field's valid value is one, and an array or object
// is never copied, so however deep a settings file nests, reading it cannot exhaust the stack.
std::optional<Target> readTargetLeniently(const Json& element, bool& complete) {
  if (!element.is_object()) {
    complete = false;
    return std::nullopt;
  }
  const Json* path = presentValue(element, "path");
  if (path == nullptr || !path->is_string()) {
    complete = false;
    return std::nullopt;
  }
  Json readable = Json::object();
  readable["path"] = *path;
  for (const char* key : {"enabled", "modified", "size"}) {
    const Json* value = presentValue(element, key);
    if (value == nullptr) {
      continue;
    }
    if (value->is_structured()) {
      complete = false;
      continue;
    }
    Json trial = readable;
    trial[key] = *value;
    try {
      Target::fromJson(trial);
      readable = std::move(trial);
    } catch (const JsonTypeError&) {
      complete = false;
    } catch (const DateTimeFormatError&) {
      complete = false;
    }
  }
  return Target::fromJson(readable);
}

}  // namespace

Json writeDocument(std::int64_t interval, bool sound, const TargetList& targets) {
  Json list = Json::array();
  for (const auto& target : targets) {
    list.push_back(target->toJson());
  }
  Json document = Json::object();
  document["interval"] = interval;
  document["sound"] = sound;
  document["targets"] = std::move(list);
  return document;
}

std::string encodeDocument(std::int64_t interval, bool sound, const TargetList& targets) {
  std::string text;
  text.reserve(48 + targets.size() * 128);
  text += "{\"interval\":";
  text += std::to_string(interval);
  text += sound ? ",\"sound\":true,\"targets\":[" : ",\"sound\":false,\"targets\":[";
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& target = *targets[i];
    text += i == 0 ? "{\"path\":" : ",{\"path\":";
    appendJsonString(text, target.path);
    text += target.enabled ? ",\"enabled\":true,\"modified\":" : ",\"enabled\":false,\"modified\":";
    if (target.modified) {
      text += '"';
      text += target.modified->toIso8601();
      text += '"';
    } else {
      text += "null";
    }
    text += ",\"size\":";
    text += target.size ? std::to_string(*target.size) : "null";
    text += '}';
  }
  text += "]}";
  return text;
}

LenientReading readDocumentLeniently(const Json& document) {
  LenientReading reading;
  if (!document.is_object()) {
    reading.complete = false;
    return reading;
  }
  Settings& settings = reading.settings;
  if (const Json* interval = presentValue(document, "interval")) {
    if (const std::optional<std::int64_t> value = integerValue(*interval)) {
      settings.interval = *value;
    } else {
      reading.complete = false;
    }
  }
  if (const Json* sound = presentValue(document, "sound")) {
    if (sound->is_boolean()) {
      settings.sound = sound->get<bool>();
    } else {
      reading.complete = false;
    }
  }
  if (const Json* targets = presentValue(document, "targets")) {
    if (!targets->is_array()) {
      reading.complete = false;
      return reading;
    }
    for (const Json& element : *targets) {
      if (std::optional<Target> target = readTargetLeniently(element, reading.complete)) {
        settings.targets.push_back(std::make_shared<Target>(std::move(*target)));
      }
    }
  }
  return reading;
}

}  // namespace tallowin::app
