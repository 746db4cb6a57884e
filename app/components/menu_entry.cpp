#include <atomic>

#include "app/components/tray_component.h"

namespace tallowin::app {

namespace {

// The menu model: hands out identifiers no two entries of this run share.
std::atomic<int> nextMenuEntryId{1};

int takeMenuEntryId() {
  return nextMenuEntryId.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

MenuEntry MenuEntry::normal(std::string key, std::optional<std::string> label) {
  MenuEntry entry;
  entry.key = std::move(key);
  entry.label = std::move(label);
  entry.id = takeMenuEntryId();
  return entry;
}

MenuEntry MenuEntry::separator() {
  MenuEntry entry;
  entry.kind = MenuEntryKind::Separator;
  entry.disabled = true;
  entry.id = takeMenuEntryId();
  return entry;
}

}  // namespace tallowin::app
