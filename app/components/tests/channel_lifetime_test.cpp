/*
 * Checks that each channel proxy has its event handler registered after construction and cleared
 * after destruction, using a fake channel that reports whether a component has a handler.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/components/channel_notification_component.h"
#include "app/components/channel_tray_component.h"
#include "app/components/channel_window_component.h"
#include "fake_channel.h"
#include "runtime/virtual_loop.h"

using namespace tallowin::app;
using tallowin::runtime::VirtualLoop;

TEST(ChannelProxies, TakeTheirComponentsEventsWhileTheyLive) {
  VirtualLoop loop;
  FakeChannel channel(loop);
  auto notifications = std::make_unique<ChannelNotificationComponent>(channel);
  auto tray = std::make_unique<ChannelTrayComponent>(channel);
  auto window = std::make_unique<ChannelWindowComponent>(channel);
  for (const char* component : {"notification", "tray", "window"}) {
    EXPECT_TRUE(channel.hasHandler(component)) << component;
  }

  // Destroys the proxies while the channel still exists, as their destructors call it and the
  // checks below query it.
  notifications.reset();
  tray.reset();
  window.reset();
  for (const char* component : {"notification", "tray", "window"}) {
    EXPECT_FALSE(channel.hasHandler(component)) << component;
  }
}
