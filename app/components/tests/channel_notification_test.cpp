/*
 * Drives ChannelNotificationComponent through a FakeChannel, which leaves each request open until
 * the test answers or refuses it. A call has recorded its request by the time it returns, so the
 * test compares component, method and JSON argument first, then answers, and resultOf hands back
 * the task's value or rethrows its error. Events take the other way, from FakeChannel::send to the
 * click handler. The identity tests answer nothing: they gather what newIdentity gives out, in one
 * process and across several, in sets that reveal a repeat.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Only a ComponentError is turned into its code; another exception passes through and fails the
// test. A task that ends normally gives "no error", which matches none of the expected codes.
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
  // Recording the request must not finish the task: it stays open until the component has
  // answered.
  EXPECT_FALSE(accepted.done());
  channel.answerLast(true);
  EXPECT_TRUE(resultOf(accepted));

  Task<bool> declined = notifications.setup("Tallowin", "ignore");
  channel.answerLast(false);
  EXPECT_FALSE(resultOf(declined));

  Task<bool> malformed = notifications.setup("Tallowin", "ignore");
  // A string is not converted to a boolean, so the caller gets "bad_reply"; the refusal below
  // keeps the code that the component sent.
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

  // Once the C++ escapes are resolved, the body starts with two backslashes and holds a line break
  // before "since"; both must arrive unchanged.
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
    // insert().second is false for a value already in the set. Taking turns between the two
    // components would show a count kept by each one, as the second insertion would already
    // collide.
    EXPECT_TRUE(seen.insert(first.newIdentity()).second);
    EXPECT_TRUE(seen.insert(second.newIdentity()).second);
  }
}

// Writes the first identities a fresh component gives out to `file`, one a line.
void writeFirstIdentities(const std::filesystem::path& file) {
  VirtualLoop loop;
  FakeChannel channel(loop);
  ChannelNotificationComponent notifications(channel);
  // The stream is closed when this function returns. That matters in the started runs, because
  // std::exit does not destroy local objects of the functions still active.
  std::ofstream out(file);
  for (int i = 0; i < 3; ++i) {
    out << notifications.newIdentity() << '\n';
  }
}

// As a set, the result has fewer than three entries if a run repeated an identity, and none if the
// file is missing.
std::set<std::string> linesOf(const std::filesystem::path& file) {
  std::set<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    lines.insert(line);
  }
  return lines;
}

TEST(ChannelNotification, IdentitiesOfAnotherRunAreNeverThoseOfThisRun) {
  // A toast of a run that ended stays in the notification centre; its identity must not route a
  // click to a notification of a later run. Runs are processes: two more start from scratch here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto folder = std::filesystem::temp_directory_path();
  const std::filesystem::path runs[] = {folder / "identities-run-1.txt",
                                        folder / "identities-run-2.txt"};
  // Each started run goes through this test up to its own EXPECT_EXIT, so nothing before it may
  // touch what an earlier run wrote; each file is overwritten whole.
  for (const auto& run : runs) {
    // The block runs in a child process that must end with code 0. std::exit ends the child there,
    // so the code after the loop runs only in the parent.
    EXPECT_EXIT(
        {
          writeFirstIdentities(run);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
  std::set<std::string> seen;
  writeFirstIdentities(folder / "identities-this-run.txt");
  for (const auto& file : {runs[0], runs[1], folder / "identities-this-run.txt"}) {
    const std::set<std::string> identities = linesOf(file);
    EXPECT_EQ(identities.size(), 3u) << file;
    for (const std::string& identity : identities) {
      // The set spans all three files, so nine different identities are expected in the end.
      EXPECT_TRUE(seen.insert(identity).second) << identity << " was given out by two runs";
      // Short enough to serve as a toast's tag and launch argument.
      EXPECT_LE(identity.size(), 64u);
    }
    std::filesystem::remove(file);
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
  // A good click after the malformed ones shows that they were dropped without disturbing the
  // handler.
  channel.send("notification", "click", {{"id", "n-1"}});

  EXPECT_EQ(clicked, (std::vector<std::string>{"n-3", "n-1"}));
}
