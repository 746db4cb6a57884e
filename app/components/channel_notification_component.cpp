#include "app/components/channel_notification_component.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

#include "app/components/component_request.h"

namespace tallowin::app {

namespace {

std::atomic<std::uint64_t> nextNotificationNumber{1};

void appendBase36(std::string& text, std::uint64_t value) {
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[value % 36]);
    value /= 36;
  } while (value != 0);
  text += digits;
}

// Toasts outlive the run that showed them: a click on one left by an earlier run (one that crashed
// or was killed) reaches this run's activator with that run's identity. So each run gives out
// identities under a prefix of its own, made of its start time in microseconds and random bits;
// no two runs share it, and it stays short enough for a toast's launch argument.
const std::string& runPrefix() {
  static const std::string prefix = [] {
    const auto started = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    std::random_device randomness;
    std::string text = "n";
    appendBase36(text, static_cast<std::uint64_t>(started));
    text += '.';
    appendBase36(text, randomness());
    text += '-';
    return text;
  }();
  return prefix;
}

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
  std::string identity = runPrefix();
  appendBase36(identity, nextNotificationNumber.fetch_add(1, std::memory_order_relaxed));
  return identity;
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
