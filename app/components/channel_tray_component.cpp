/*
 * Sends the tray's icon and menu to the component as JSON requests and turns its events into
 * listener calls. A click brings only an entry's id, so the entries of the accepted menu are kept
 * here and searched to hand listeners the whole entry. Events with an unusable argument or an
 * unknown id are dropped without an error.
 */
#include "app/components/channel_tray_component.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "app/components/component_request.h"

namespace tallowin::app {

namespace {

Json menuEntryJson(const MenuEntry& entry) {
  Json json = {{"id", entry.id},
               {"type", entry.kind == MenuEntryKind::Separator ? "separator" : "normal"}};
  // An unset label or key is left out of the JSON altogether, not sent as null.
  if (entry.label) {
    json["label"] = *entry.label;
  }
  if (entry.key) {
    json["key"] = *entry.key;
  }
  json["disabled"] = entry.disabled;
  return json;
}

std::optional<int> menuEntryIdOf(const Json& argument) {
  if (!argument.is_object()) {
    return std::nullopt;
  }
  const auto id = argument.find("id");
  if (id == argument.end()) {
    return std::nullopt;
  }
  // The range is checked before the narrowing cast: with a 32-bit int, 4294967297 would otherwise
  // turn into 1 and could match a different entry.
  const std::optional<std::int64_t> value = integerValue(*id);
  if (!value || *value < std::numeric_limits<int>::min() ||
      *value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(*value);
}

std::optional<MouseButton> mouseButtonOf(const Json& argument) {
  if (!argument.is_object()) {
    return std::nullopt;
  }
  const auto button = argument.find("button");
  if (button == argument.end() || !button->is_string()) {
    return std::nullopt;
  }
  if (*button == "left") {
    return MouseButton::Left;
  }
  if (*button == "right") {
    return MouseButton::Right;
  }
  // Another button, such as "middle", yields no value, and onMouse then calls no listener.
  return std::nullopt;
}

}  // namespace

ChannelTrayComponent::ChannelTrayComponent(ComponentChannel& channel) : channel_(channel) {
  channel_.setEventHandler(kTrayComponent, [this](const std::string& event, const Json& argument) {
    onEvent(event, argument);
  });
}

ChannelTrayComponent::~ChannelTrayComponent() {
  channel_.setEventHandler(kTrayComponent, nullptr);
}

runtime::Task<void> ChannelTrayComponent::setIcon(std::string path) {
  Json argument = {
      {"path", std::move(path)}, {"isTemplate", false}, {"position", "left"}, {"size", 18}};
  return requestDone(channel_, kTrayComponent, "setIcon", std::move(argument));
}

runtime::Task<void> ChannelTrayComponent::setContextMenu(std::vector<MenuEntry> entries) {
  Json entriesJson = Json::array();
  for (const MenuEntry& entry : entries) {
    entriesJson.push_back(menuEntryJson(entry));
  }
  Json argument = {{"entries", std::move(entriesJson)}};
  // Numbered before the wait. If menus 1 and 2 are both in flight and 2 is accepted first,
  // menuShown_ becomes 2, and the later answer to 1 fails the comparison below, so the entries of
  // 2 stay.
  const std::uint64_t number = ++menusSent_;
  runtime::Task<void> accepted =
      requestDone(channel_, kTrayComponent, "setContextMenu", std::move(argument));
  // A refusal is thrown from here, which skips the update. The lines after it use members, so this
  // object must still exist when the coroutine resumes.
  co_await accepted;
  if (number > menuShown_) {
    menu_ = std::move(entries);
    menuShown_ = number;
  }
}

void ChannelTrayComponent::onEvent(const std::string& event, const Json& argument) {
  if (event == "menuItemClick") {
    onMenuItemClick(argument);
  } else if (event == "mouseDown" || event == "mouseUp") {
    onMouse(event, argument);
  }
}

void ChannelTrayComponent::onMenuItemClick(const Json& argument) {
  const std::optional<int> id = menuEntryIdOf(argument);
  if (!id) {
    return;
  }
  const auto found = std::find_if(menu_.begin(), menu_.end(),
                                  [&](const MenuEntry& entry) { return entry.id == *id; });
  if (found == menu_.end()) {
    return;
  }
  // A copy: a listener may set another menu.
  const MenuEntry chosen = *found;
  listeners_.notifyEach([&](TrayListener& listener) { listener.onTrayMenuItemClick(chosen); });
}

void ChannelTrayComponent::onMouse(const std::string& event, const Json& argument) {
  const std::optional<MouseButton> button = mouseButtonOf(argument);
  if (!button) {
    return;
  }
  // onEvent passes on only the two mouse events, so the else branch is always "mouseUp".
  if (event == "mouseDown") {
    listeners_.notifyEach([&](TrayListener& listener) { listener.onTrayIconMouseDown(*button); });
  } else {
    listeners_.notifyEach([&](TrayListener& listener) { listener.onTrayIconMouseUp(*button); });
  }
}

}  // namespace tallowin::app
