#pragma once

#include <cstdint>
#include <vector>

#include "app/components/channel.h"
#include "app/components/listener_list.h"
#include "app/components/tray_component.h"

namespace tallowin::app {

// The tray component behind a channel (the messages are in PROTOCOL.md).
//
// A chosen menu entry is looked up in the menu the component last accepted: a menu counts once
// the component has answered its setContextMenu with success, as the component shows it only
// from then on; a refused menu leaves the earlier one in place. When several menus are in flight,
// the one sent last among the accepted ones wins, whatever order the answers come in.
class ChannelTrayComponent final : public TrayComponent {
 public:
  explicit ChannelTrayComponent(ComponentChannel& channel);
  ~ChannelTrayComponent() override;
  ChannelTrayComponent(const ChannelTrayComponent&) = delete;
  ChannelTrayComponent& operator=(const ChannelTrayComponent&) = delete;

  void addListener(TrayListener* listener) override { listeners_.add(listener); }
  void removeListener(TrayListener* listener) override { listeners_.remove(listener); }
  runtime::Task<void> setIcon(std::string path) override;
  runtime::Task<void> setContextMenu(std::vector<MenuEntry> entries) override;

 private:
  void onEvent(const std::string& event, const Json& argument);
  void onMenuItemClick(const Json& argument);
  void onMouse(const std::string& event, const Json& argument);

  ComponentChannel& channel_;
  ListenerList<TrayListener> listeners_;
  std::vector<MenuEntry> menu_;
  std::uint64_t menusSent_ = 0;
  std::uint64_t menuShown_ = 0;  // the number of the menu in menu_, 0 before the first
};

}  // namespace tallowin::app
