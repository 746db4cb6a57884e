/*
 * Brings one cached record per list position up to date, then joins their ready JSON fragments
 * only if something differed. Since records are matched by position, removing the first target
 * re-encodes those that shift. A returned string is replaced, never altered, so earlier holders
 * keep their content.
 */
#include "app/watch/document_text.h"

#include <charconv>

#include "app/watch/json.h"
#include "app/watch/local_time.h"

namespace tallowin::app {

namespace {

void appendInteger(std::string& out, std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

bool DocumentText::take(Record& record, const Target& target) {
  bool same = true;
  // Encoded text includes its quotation marks, so even an empty path leaves this non-empty once
  // encoded.
  if (record.path.empty() || record.rawPath != target.path) {
    record.rawPath = target.path;
    record.path.clear();
    appendJsonString(record.path, target.path);
    same = false;
  }
  if (record.modifiedText.empty() || record.modified != target.modified) {
    record.modified = target.modified;
    record.modifiedText =
        target.modified ? '"' + target.modified->toIso8601() + '"' : std::string("null");
    same = false;
  }
  if (record.enabled != target.enabled || record.size != target.size) {
    record.enabled = target.enabled;
    record.size = target.size;
    same = false;
  }
  return same;
}

std::shared_ptr<const std::string> DocumentText::encode(std::int64_t interval, bool sound,
                                                        const TargetList& targets) {
  // Clearing the texts makes take() encode times again although the instants are equal.
  if (const std::uint64_t zoneChanges = localTimeZoneChanges(); zoneChanges != zoneChanges_) {
    zoneChanges_ = zoneChanges;
    for (Record& record : records_) {
      record.modifiedText.clear();
    }
  }
  // Compared before resize() below, which would hide a removed target.
  bool same =
      last_ && interval == interval_ && sound == sound_ && records_.size() == targets.size();
  interval_ = interval;
  sound_ = sound;
  records_.resize(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // take() stands left of && so that it still updates every record after the first difference.
    same = take(records_[i], *targets[i]) && same;
  }
  if (same) {
    return last_;
  }
  std::string& text = buffer_;
  text.clear();
  text += "{\"interval\":";
  appendInteger(text, interval);
  text += sound ? ",\"sound\":true,\"targets\":[" : ",\"sound\":false,\"targets\":[";
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const Record& record = records_[i];
    text += i == 0 ? "{\"path\":" : ",{\"path\":";
    text += record.path;
    text += record.enabled ? ",\"enabled\":true,\"modified\":" : ",\"enabled\":false,\"modified\":";
    text += record.modifiedText;
    text += ",\"size\":";
    if (record.size) {
      appendInteger(text, *record.size);
    } else {
      text += "null";
    }
    text += '}';
  }
  text += "]}";
  // Records can differ while the text does not, as when a zone change meets only null times.
  if (!last_ || *last_ != text) {
    last_ = std::make_shared<const std::string>(text);
  }
  return last_;
}

}  // namespace tallowin::app
