/*
 * Turns notification calls into channel requests, and the component's click events into calls of
 * one handler. Construction registers with the channel and destruction clears that registration,
 * so the channel must outlive this object.
 */
#pragma once

#include <functional>
#include <string>

#include "app/components/channel.h"
#include "app/components/notification_component.h"

namespace tallowin::app {

// The notification component behind a channel (the messages are in PROTOCOL.md).
class ChannelNotificationComponent final : public NotificationComponent {
 public:
  explicit ChannelNotificationComponent(ComponentChannel& channel);
  ~ChannelNotificationComponent() override;
  // The channel's event handler holds this object's address: a copy would receive no events, and
  // its destructor would clear the original's handler.
  ChannelNotificationComponent(const ChannelNotificationComponent&) = delete;
  ChannelNotificationComponent& operator=(const ChannelNotificationComponent&) = delete;

  runtime::Task<bool> setup(std::string applicationName, std::string shortcutPolicy) override;
  std::string newIdentity() override;
  runtime::Task<void> show(Notification notification) override;
  void setClickHandler(std::function<void(const std::string& identity)> handler) override;

 private:
  void onEvent(const std::string& event, const Json& argument);

  ComponentChannel& channel_;
  std::function<void(const std::string& identity)> clickHandler_;
};

}  // namespace tallowin::app
