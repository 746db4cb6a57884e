/*
 * Turns the module's JSON menu entries into a Win32 popup menu and leads a chosen command back to
 * its entry. Parsing checks the entire list before any menu is made, and Build then keeps the
 * entries beside the menu handle. It is all or nothing: one malformed entry or one failed append
 * gives no menu.
 */
#include "tray/context_menu.h"

#include <algorithm>
#include <limits>

#include "shared/json_fields.h"
#include "shared/wide_text.h"

namespace tallowin::components {

namespace {

std::optional<MenuEntry> ParseMenuEntry(const nlohmann::json& entry) {
  const auto id = IntegerField(entry, "id");
  const auto type = StringField(entry, "type");
  const auto disabled = BoolField(entry, "disabled");
  // Ids run from 1 to the largest int: 0 is the popup's answer for no choice, and the upper limit
  // keeps the cast to int below exact.
  if (!id || *id <= 0 || *id > std::numeric_limits<int>::max() || !type || !disabled) {
    return std::nullopt;
  }
  if (*type != "normal" && *type != "separator") {
    return std::nullopt;
  }
  std::optional<std::string> label;
  // A label may be left out, which gives an empty text, but one that is present must be a text.
  if (entry.contains("label")) {
    label = StringField(entry, "label");
    if (!label) {
      return std::nullopt;
    }
  }
  return MenuEntry{static_cast<int>(*id), *type == "separator",
                   label ? WideFromUtf8(*label) : std::wstring(), *disabled};
}

// '&' marks a mnemonic in menu texts; the label is shown as it is.
std::wstring MenuText(const std::wstring& label) {
  // "Save & Exit" becomes "Save && Exit", which Windows draws with a single '&'.
  std::wstring text;
  text.reserve(label.size());
  for (const wchar_t unit : label) {
    text += unit;
    if (unit == L'&') {
      text += L'&';
    }
  }
  return text;
}

}  // namespace

std::optional<std::vector<MenuEntry>> ParseMenuEntries(const nlohmann::json& entries) {
  if (!entries.is_array()) {
    return std::nullopt;
  }
  // An empty array is valid and gives an empty list, not a refusal.
  std::vector<MenuEntry> parsed;
  parsed.reserve(entries.size());
  for (const nlohmann::json& entry : entries) {
    auto menu_entry = ParseMenuEntry(entry);
    if (!menu_entry) {
      return std::nullopt;
    }
    parsed.push_back(std::move(*menu_entry));
  }
  return parsed;
}

std::optional<ContextMenu> ContextMenu::Build(std::vector<MenuEntry> entries) {
  UniqueMenu menu(::CreatePopupMenu());
  if (!menu) {
    return std::nullopt;
  }
  for (const MenuEntry& entry : entries) {
    const auto id = static_cast<UINT_PTR>(entry.id);
    // The temporary text lives until AppendMenuW returns, which is enough because the menu keeps
    // its own copy.
    const BOOL appended =
        entry.separator
            ? ::AppendMenuW(menu.get(), MF_SEPARATOR, id, nullptr)
            : ::AppendMenuW(menu.get(), MF_STRING | (entry.disabled ? MF_GRAYED : MF_ENABLED), id,
                            MenuText(entry.label).c_str());
    if (!appended) {
      return std::nullopt;
    }
  }
  return ContextMenu(std::move(menu), std::move(entries));
}

const MenuEntry* ContextMenu::EntryWithId(UINT id) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [id](const MenuEntry& entry) {
    return static_cast<UINT>(entry.id) == id;
  });
  // The pointer leads into entries_, so it must not be used after this menu is gone.
  return found == entries_.end() ? nullptr : &*found;
}

}  // namespace tallowin::components
