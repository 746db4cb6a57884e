// The tray icon's context menu: the entries the module gave and the popup menu made of them.
#ifndef TALLOWIN_COMPONENTS_TRAY_CONTEXT_MENU_H
#define TALLOWIN_COMPONENTS_TRAY_CONTEXT_MENU_H

#include <windows.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shared/unique_handles.h"

namespace tallowin::components {

struct MenuEntry {
  int id = 0;
  bool separator = false;
  std::wstring label;
  bool disabled = false;
};

// Nothing when `entries` is not an array of well-formed entries with positive ids.
std::optional<std::vector<MenuEntry>> ParseMenuEntries(const nlohmann::json& entries);

class ContextMenu {
 public:
  // Nothing when Windows cannot make the menu.
  static std::optional<ContextMenu> Build(std::vector<MenuEntry> entries);

  HMENU handle() const { return menu_.get(); }

  // The first entry with this id, the way the module looks a choice up.
  const MenuEntry* EntryWithId(UINT id) const;

 private:
  ContextMenu(UniqueMenu menu, std::vector<MenuEntry> entries)
      : menu_(std::move(menu)), entries_(std::move(entries)) {}

  UniqueMenu menu_;
  std::vector<MenuEntry> entries_;
};

}  // namespace tallowin::components

#endif
