#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/watch/date_time.h"
#include "app/watch/settings_document.h"

namespace tallowin::app {

// The settings document's compact text (what encodeDocument gives), made again at every save
// from a list that mostly stays as it was. Each record's path and time are encoded once and kept
// while they stay the same, the text is built in a buffer kept from save to save, and a text
// equal to the last one (found by its records alone) is handed out as the same shared string: an
// unchanged list costs no encoding of times, no allocation and no copy of the document. A change of
// the machine's time zone has every time written anew, as local times read otherwise in the new
// zone.
class DocumentText {
 public:
  std::shared_ptr<const std::string> encode(std::int64_t interval, bool sound,
                                            const TargetList& targets);

 private:
  // What was encoded for the record at one list position.
  struct Record {
    std::string rawPath;  // the path the text below encodes
    std::string path;     // as JSON text, quotation marks included; empty: not kept
    std::optional<DateTime> modified;
    std::string modifiedText;  // as JSON text: quoted, or null
    bool enabled = true;
    std::optional<std::int64_t> size;
  };
  // Takes the record's values into `record`; true when they are those it held.
  static bool take(Record& record, const Target& target);
  std::vector<Record> records_;
  std::uint64_t zoneChanges_ = 0;  // when the times were written
  std::int64_t interval_ = 0;
  bool sound_ = false;
  std::string buffer_;
  std::shared_ptr<const std::string> last_;
};

}  // namespace tallowin::app
