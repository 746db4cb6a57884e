/*
 * Presents the native window as an object with awaitable commands and a list of listeners for its
 * close event. The channel is held by reference from construction, when the event handler is
 * registered, to destruction, when it is cleared, and so must live longer.
 */
#pragma once

#include "app/components/channel.h"
#include "app/components/listener_list.h"
#include "app/components/window_component.h"

namespace tallowin::app {

// The window component behind a channel (the messages are in PROTOCOL.md).
class ChannelWindowComponent final : public WindowComponent {
 public:
  explicit ChannelWindowComponent(ComponentChannel& channel);
  ~ChannelWindowComponent() override;
  ChannelWindowComponent(const ChannelWindowComponent&) = delete;
  ChannelWindowComponent& operator=(const ChannelWindowComponent&) = delete;

  runtime::Task<void> initialize() override;
  // The list keeps the bare pointer and doesn't own the listener, which must be removed before it
  // is destroyed.
  void addListener(WindowListener* listener) override { listeners_.add(listener); }
  void removeListener(WindowListener* listener) override { listeners_.remove(listener); }
  runtime::Task<bool> isMinimized() override;
  runtime::Task<void> restore() override;
  runtime::Task<void> showWindow() override;
  runtime::Task<void> hide() override;
  runtime::Task<void> focus() override;
  runtime::Task<void> destroy() override;

 private:
  runtime::Task<void> act(const char* method);

  ComponentChannel& channel_;
  ListenerList<WindowListener> listeners_;
};

}  // namespace tallowin::app
