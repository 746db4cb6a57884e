#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/watch/date_time.h"
#include "app/watch/json.h"

namespace tallowin::app {

// The three status texts of a watched file; never persisted.
// The last examination succeeded (also when the file was reported as not found).
inline constexpr std::string_view kStatusWatching = "正常監視中";
// Not yet examined since loading or adding, or the last examination met a file-system error.
inline constexpr std::string_view kStatusWaiting = "接続待機中";
// The last examination failed: the time limit, a failed notification or another error.
inline constexpr std::string_view kStatusError = "接続エラー";

// One watched file.
class Target {
 public:
  std::string path;
  bool enabled = true;
  std::optional<DateTime> modified;
  std::optional<std::int64_t> size;
  std::optional<DateTime> lastChecked;  // not persisted
  std::string status{kStatusWaiting};   // not persisted
  // `modified` was read from a local text of the settings file, and no file time has been taken
  // since. In the hour that comes twice when the clocks go back, such a text names two instants
  // and was read as one of them; the file's time may be the other. Not persisted.
  bool modifiedFromLocalText = false;

  // Builds a record from a target object. Throws JsonTypeError for a value of the wrong type (or
  // a missing path) and DateTimeFormatError for a `modified` text that is not a date-time.
  static Target fromJson(const Json& object);
  // {"path","enabled","modified","size"} in this order; none is written as null.
  Json toJson() const;
  // Whether the file's time differs from `modified`: as an instant, except that a time read from a
  // local text matches either instant that text names. False when `modified` is none.
  bool modifiedDiffersFrom(const DateTime& fileTime) const;
  // The display name: the part of the path after its last "\" or "/".
  std::string name() const;
};

}  // namespace tallowin::app
