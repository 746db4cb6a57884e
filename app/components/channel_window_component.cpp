/*
 * Forwards window commands to the component as requests with an empty JSON object, and passes its
 * "close" event on to the listeners, ignoring other events. Commands without a result go through
 * act(), while isMinimized() insists on a boolean answer.
 */
#include "app/components/channel_window_component.h"

#include "app/components/component_request.h"

namespace tallowin::app {

ChannelWindowComponent::ChannelWindowComponent(ComponentChannel& channel) : channel_(channel) {
  channel_.setEventHandler(kWindowComponent, [this](const std::string& event, const Json&) {
    if (event == "close") {
      listeners_.notifyEach([](WindowListener& listener) { listener.onWindowClose(); });
    }
  });
}

ChannelWindowComponent::~ChannelWindowComponent() {
  // The handler captured this object's address, so it must not stay registered once the object is
  // gone.
  channel_.setEventHandler(kWindowComponent, nullptr);
}

runtime::Task<void> ChannelWindowComponent::initialize() {
  return act("initialize");
}

runtime::Task<bool> ChannelWindowComponent::isMinimized() {
  return requestBoolean(channel_, kWindowComponent, "isMinimized", Json::object());
}

runtime::Task<void> ChannelWindowComponent::restore() {
  return act("restore");
}
runtime::Task<void> ChannelWindowComponent::showWindow() {
  return act("show");
}
runtime::Task<void> ChannelWindowComponent::hide() {
  return act("hide");
}
runtime::Task<void> ChannelWindowComponent::focus() {
  return act("focus");
}
runtime::Task<void> ChannelWindowComponent::destroy() {
  return act("destroy");
}

// Not a coroutine: requestDone takes the names by value, so the task doesn't depend on this call's
// parameters.
runtime::Task<void> ChannelWindowComponent::act(const char* method) {
  return requestDone(channel_, kWindowComponent, method, Json::object());
}

}  // namespace tallowin::app
