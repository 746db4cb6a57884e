/*
 * Checks that ChannelWindowComponent turns each window action into one channel request, and that
 * WindowComponent::show builds on those actions in the right order. A FakeChannel keeps every
 * request, so a test can stop between two steps, look at what has been sent and then answer to let
 * the task go on. Close events take the opposite path, from the channel to the registered
 * listeners.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/components/channel_window_component.h"
#include "app/components/component_error.h"
#include "fake_channel.h"
#include "runtime/tests/test_support.h"
#include "runtime/virtual_loop.h"

using namespace tallowin::app;
using tallowin::runtime::Task;
using tallowin::runtime::VirtualLoop;

namespace {

struct CloseCounter : WindowListener {
  void onWindowClose() override { ++closes; }
  int closes = 0;
};

// Joins component and method, as in "window.restore", so that one comparison covers both the set
// of requests and their order.
std::vector<std::string> methodsOf(const FakeChannel& channel) {
  std::vector<std::string> methods;
  for (const FakeChannel::Request& request : channel.requests()) {
    methods.push_back(request.component + "." + request.method);
  }
  return methods;
}

}  // namespace

TEST(ChannelWindow, EachActionIsOneRequestWithAnEmptyObjectDoneOnTheAnswer) {
  // showWindow is the action that sends "show"; the method named show sends several requests and
  // has a test of its own.
  const std::vector<std::pair<std::function<Task<void>(WindowComponent&)>, std::string>> cases = {
      {[](WindowComponent& w) { return w.initialize(); }, "initialize"},
      {[](WindowComponent& w) { return w.restore(); }, "restore"},
      {[](WindowComponent& w) { return w.showWindow(); }, "show"},
      {[](WindowComponent& w) { return w.hide(); }, "hide"},
      {[](WindowComponent& w) { return w.focus(); }, "focus"},
      {[](WindowComponent& w) { return w.destroy(); }, "destroy"},
  };
  // A fresh channel for each case lets the count of requests start from zero.
  for (const auto& [act, method] : cases) {
    SCOPED_TRACE(method);
    VirtualLoop loop;
    FakeChannel channel(loop);
    ChannelWindowComponent window(channel);

    Task<void> done = act(window);
    // Stops the test here if nothing was sent, since lastRequest would throw on an empty list.
    ASSERT_EQ(channel.requests().size(), 1u);
    EXPECT_EQ(channel.lastRequest().component, "window");
    EXPECT_EQ(channel.lastRequest().method, method);
    EXPECT_EQ(channel.lastRequest().argument, Json::object());
    EXPECT_FALSE(done.done());
    channel.answerLast();
    EXPECT_NO_THROW(resultOf(done));

    Task<void> refused = act(window);
    channel.refuseLast("no_window");
    EXPECT_THROW(resultOf(refused), ComponentError);
  }
}

TEST(ChannelWindow, IsMinimizedAnswersTheComponentsBoolean) {
  VirtualLoop loop;
  FakeChannel channel(loop);
  ChannelWindowComponent window(channel);
  // nullopt marks answers that must fail with "bad_reply": neither null nor the number 1 counts as
  // a boolean.
  const std::vector<std::pair<Json, std::optional<bool>>> answers = {
      {true, true}, {false, false}, {nullptr, std::nullopt}, {1, std::nullopt}};
  for (const auto& [answer, expected] : answers) {
    SCOPED_TRACE(answer.dump());
    Task<bool> minimized = window.isMinimized();
    EXPECT_EQ(channel.lastRequest().method, "isMinimized");
    EXPECT_EQ(channel.lastRequest().argument, Json::object());
    channel.answerLast(answer);
    if (expected) {
      EXPECT_EQ(resultOf(minimized), *expected);
    } else {
      try {
        resultOf(minimized);
        ADD_FAILURE() << "a non-boolean answer was taken";
      } catch (const ComponentError& error) {
        EXPECT_EQ(error.code(), "bad_reply");
      }
    }
  }
}

TEST(ChannelWindow, ShowRestoresAMinimisedWindowBeforeShowingIt) {
  for (const bool minimised : {true, false}) {
    SCOPED_TRACE(minimised);
    VirtualLoop loop;
    FakeChannel channel(loop);
    ChannelWindowComponent window(channel);

    Task<void> shown = window.show();
    EXPECT_EQ(methodsOf(channel), (std::vector<std::string>{"window.isMinimized"}));
    // The answer resumes show() at once, so its next request is already recorded when this call
    // returns.
    channel.answerLast(minimised);
    if (minimised) {
      EXPECT_EQ(methodsOf(channel),
                (std::vector<std::string>{"window.isMinimized", "window.restore"}));
      // Answers the restore; "show" must not be sent before that.
      channel.answerLast();
    }
    EXPECT_EQ(channel.lastRequest().method, "show");
    EXPECT_FALSE(shown.done());
    channel.answerLast();
    EXPECT_NO_THROW(resultOf(shown));
    // The query and "show" make two requests, and a minimised window adds the restore as a third.
    EXPECT_EQ(channel.requests().size(), minimised ? 3u : 2u);
  }
}

TEST(ChannelWindow, ACloseRequestReachesTheListenersAndOtherEventsDoNot) {
  VirtualLoop loop;
  FakeChannel channel(loop);
  ChannelWindowComponent window(channel);
  CloseCounter first, second, removed;
  window.addListener(&first);
  window.addListener(&second);
  // A listener added twice must still hear of a close just once.
  window.addListener(&second);
  window.addListener(&removed);
  window.removeListener(&removed);

  // "closed" differs from "close" by one letter, so the event name has to match in full.
  for (const char* event : {"focus", "blur", "minimize", "resize", "closed"}) {
    channel.send("window", event, Json::object());
  }
  channel.send("tray", "close", Json::object());
  channel.send("window", "close", Json::object());

  EXPECT_EQ(first.closes, 1);
  EXPECT_EQ(second.closes, 1);
  EXPECT_EQ(removed.closes, 0);
}
