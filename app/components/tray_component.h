#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/task.h"

namespace tallowin::app {

enum class MenuEntryKind { Normal, Separator };

// One entry of the tray's context menu. The identifier comes from the menu model, so entries made
// anywhere in the program never share one.
struct MenuEntry {
  std::optional<std::string> key;
  std::optional<std::string> label;
  MenuEntryKind kind = MenuEntryKind::Normal;
  bool disabled = false;
  int id = 0;

  static MenuEntry normal(std::string key, std::optional<std::string> label = std::nullopt);
  static MenuEntry separator();
};

enum class MouseButton { Left, Right };

// What the tray component tells its listeners.
class TrayListener {
 public:
  virtual ~TrayListener() = default;
  virtual void onTrayMenuItemClick(const MenuEntry& entry) = 0;
  virtual void onTrayIconMouseDown(MouseButton) {}
  virtual void onTrayIconMouseUp(MouseButton) {}
};

// The tray component as the module uses it (a proxy of the native component; tests use a fake).
class TrayComponent {
 public:
  virtual ~TrayComponent() = default;

  virtual void addListener(TrayListener* listener) = 0;
  virtual void removeListener(TrayListener* listener) = 0;
  // Shows the icon at `path` within the asset folder in the notification area.
  virtual runtime::Task<void> setIcon(std::string path) = 0;
  // Attaches the menu to the icon; a chosen entry is found by its identifier in the menu set last.
  virtual runtime::Task<void> setContextMenu(std::vector<MenuEntry> entries) = 0;
};

}  // namespace tallowin::app
