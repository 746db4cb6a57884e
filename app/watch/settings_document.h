#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/watch/json.h"
#include "app/watch/target.h"

namespace tallowin::app {

using TargetList = std::vector<std::shared_ptr<Target>>;

// The settings document's content.
struct Settings {
  std::int64_t interval = 10;
  bool sound = true;
  TargetList targets;
};

// {"interval","sound","targets"} in this order, from the state at the moment of the call.
Json writeDocument(std::int64_t interval, bool sound, const TargetList& targets);
// The same document as its compact text (what encodeCompact gives for writeDocument), written
// directly: the end of every check pass needs it, for thousands of records.
std::string encodeDocument(std::int64_t interval, bool sound, const TargetList& targets);

// What a lenient reading keeps of a document that may hold values of the wrong type.
struct LenientReading {
  Settings settings;
  bool complete = true;  // false when anything had to be dropped or defaulted
};

// Reads a document without ever failing: each unreadable value takes its default, a target
// object without a valid path is dropped, one with a valid path keeps it with defaults for its
// unreadable fields.
LenientReading readDocumentLeniently(const Json& document);

}  // namespace tallowin::app
