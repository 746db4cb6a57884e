#include <gtest/gtest.h>

#include <set>

#include "app/components/channel_notification_component.h"
#include "app/components/component_error.h"
#include "fake_channel.h"
#include "runtime/tests/test_support.h"
#include "runtime/virtual_loop.h"

using namespace tallowin::app;
using tallowin::runtime::Task;
using tallowin::runtime::VirtualLoop;

namespace {

std::string errorCodeOf(Task<bool>& task) {
  try {
    resultOf(task);
  } catch (const ComponentError& error) {
    return error.code();
  }
  return "no error";
}

}  // namespace

TEST(ChannelNotification, SetupSendsTheNamesAndAnswersWhatTheComponentSays) {
  VirtualLoop loop;
  FakeChannel channel(loop);
  ChannelNotificationComponent notifications(channel);

  Task<bool> accepted = notifications.setup("Tallowin", "requireCreate");
  EXPECT_EQ(channel.lastRequest().component, "notification");
  EXPECT_EQ(channel.lastRequest().method, "setup");
  EXPECT_EQ(channel.lastRequest().argument,
            Json::parse(R"({"appName":"Tallowin","shortcutPolicy":"requireCreate"})"));
  EXPECT_FALSE(accepted.done());
  channel.answerLast(true);
  EXPECT_TRUE(resultOf(accepted));

  Task<bool> declined = notifications.setup("Tallowin", "ignore");
  channel.answerLast(false);
  EXPECT_FALSE(resultOf(declined));

  Task<bool> malformed = notifications.setup("Tallowin", "ignore");
  channel.answerLast("yes");
  EXPECT_EQ(errorCodeOf(malformed), "bad_reply");

  Task<bool> refused = notifications.setup("Tallowin", "ignore");
  channel.refuseLast("unavailable");
  EXPECT_EQ(errorCodeOf(refused), "unavailable");
}

TEST(ChannelNotification, ShowSendsTheNotificationAndPassesOnARefusal) {
  VirtualLoop loop;
  FakeChannel channel(loop);
  ChannelNotificationComponent notifications(channel);

  Task<void> shown =
      notifications.show({"n-7", "Share offline", "\\\\nas\\docs\nsince 10:02", true});
  EXPECT_EQ(channel.lastRequest().component, "notification");
  EXPECT_EQ(channel.lastRequest().method, "show");
  EXPECT_EQ(channel.lastRequest().argument, (Json{{"id", "n-7"},
                                                  {"title", "Share offline"},
                                                  {"body", "\\\\nas\\docs\nsince 10:02"},
                                                  {"silent", true}}));
  EXPECT_FALSE(shown.done());
  channel.answerLast();
  EXPECT_NO_THROW(resultOf(shown));

  Task<void> refused = notifications.show({"n-8", "t", "b", false});
  channel.refuseLast("not_set_up");
  try {
    resultOf(refused);
    ADD_FAILURE() << "the refusal did not reach the caller";
  } catch (const ComponentError& error) {
    EXPECT_EQ(error.code(), "not_set_up");
  }
}

TEST(ChannelNotification, IdentitiesAreNeverRepeatedEvenAcrossComponents) {
  VirtualLoop loop;
  FakeChannel channel(loop);
  ChannelNotificationComponent first(channel);
  ChannelNotificationComponent second(channel);
  std::set<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(seen.insert(first.newIdentity()).second);
    EXPECT_TRUE(seen.insert(second.newIdentity()).second);
  }
}

TEST(ChannelNotification, AClickReachesTheHandlerWithItsIdentityAndMalformedOnesAreIgnored) {
  VirtualLoop loop;
  FakeChannel channel(loop);
  ChannelNotificationComponent notifications(channel);
  std::vector<std::string> clicked;
  notifications.setClickHandler([&](const std::string& identity) { clicked.push_back(identity); });

  channel.send("notification", "click", {{"id", "n-3"}});
  channel.send("notification", "click", {{"id", 3}});
  channel.send("notification", "click", Json::object());
  channel.send("notification", "click", "n-4");
  channel.send("notification", "dismiss", {{"id", "n-5"}});
  channel.send("tray", "click", {{"id", "n-6"}});
  channel.send("notification", "click", {{"id", "n-1"}});

  EXPECT_EQ(clicked, (std::vector<std::string>{"n-3", "n-1"}));
}
