#include "app/components/channel_notification_component.h"

#include <atomic>
#include <cstdint>

#include "app/components/component_request.h"

namespace tallowin::app {

namespace {

std::atomic<std::uint64_t> nextNotificationNumber{1};

}  // namespace

ChannelNotificationComponent::ChannelNotificationComponent(ComponentChannel& channel)
    : channel_(channel) {
  channel_.setEventHandler(
      kNotificationComponent,
      [this](const std::string& event, const Json& argument) { onEvent(event, argument); });
}

ChannelNotificationComponent::~ChannelNotificationComponent() {
  channel_.setEventHandler(kNotificationComponent, nullptr);
}

runtime::Task<bool> ChannelNotificationComponent::setup(std::string applicationName,
                                                        std::string shortcutPolicy) {
  Json argument = {{"appName", std::move(applicationName)},
                   {"shortcutPolicy", std::move(shortcutPolicy)}};
  return requestBoolean(channel_, kNotificationComponent, "setup", std::move(argument));
}

std::string ChannelNotificationComponent::newIdentity() {
  return "n-" + std::to_string(nextNotificationNumber.fetch_add(1, std::memory_order_relaxed));
}

runtime::Task<void> ChannelNotificationComponent::show(Notification notification) {
  Json argument = {{"id", std::move(notification.identity)},
                   {"title", std::move(notification.title)},
                   {"body", std::move(notification.body)},
                   {"silent", notification.silent}};
  return requestDone(channel_, kNotificationComponent, "show", std::move(argument));
}

void ChannelNotificationComponent::setClickHandler(
    std::function<void(const std::string& identity)> handler) {
  clickHandler_ = std::move(handler);
}

void ChannelNotificationComponent::onEvent(const std::string& event, const Json& argument) {
  if (event != "click" || !clickHandler_ || !argument.is_object()) {
    return;
  }
  const auto identity = argument.find("id");
  if (identity != argument.end() && identity->is_string()) {
    // A copy: the handler may replace itself.
    const auto handler = clickHandler_;
    handler(identity->get<std::string>());
  }
}

}  // namespace tallowin::app
