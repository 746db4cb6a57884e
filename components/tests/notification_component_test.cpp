/*
 * Drives the notification component through the fake engine and checks its replies, its click
 * events and the icon it places in the Windows shell. Requests go in as JSON, while clicks are
 * imitated by sending the icon's callback message to the main window. Apart from the first test,
 * each one sets the component up before the behaviour it examines.
 */
#include <gtest/gtest.h>
#include <windows.h>
// windows.h first: shellapi.h builds on it.
#include <shellapi.h>

#include "shared/shell_icon.h"
#include "support/fake_engine_session.h"
#include "tallowin/components.h"

namespace tallowin::components {
namespace {

using testing::Event;
using testing::FakeEngineSession;
using testing::Reply;
using testing::ShellHasIcon;

const nlohmann::json kSetup = {{"appName", "\u30f4\u30a7\u30eb\u30ab\u30ce"},
                               {"shortcutPolicy", "requireCreate"}};

nlohmann::json Notification(const std::string& id) {
  return {{"id", id}, {"title", "title " + id}, {"body", "report.xlsx\nline"}, {"silent", false}};
}

// Packs the message as the shell does for version 4 icons: screen coordinates in wParam, the event
// in the low word of lParam and the icon's id in the high word. SendMessage returns only after the
// window procedure has run, so events can be checked at once.
LRESULT SendIconEvent(HWND window, UINT event) {
  return ::SendMessageW(window, kShellIconMessage, MAKEWPARAM(100, 200),
                        MAKELPARAM(event, kShellIconId));
}

class NotificationComponentTest : public ::testing::Test {
 protected:
  // The engine ends first, so the component's cleanup runs while the window its icon belongs to
  // still exists.
  void TearDown() override {
    engine_.End();
    ::DestroyWindow(window_);
  }

  // Members are initialised in this order, so the main window is already open when the component
  // registers.
  FakeEngineSession engine_;
  HWND window_ = ::FakeEngineOpenMainWindow();
  RegistrarHandle notification_ =
      engine_.Register(TALLOWIN_NOTIFICATION_COMPONENT_NAME, &::RegisterNotificationComponent);
};

TEST_F(NotificationComponentTest, ShowFailsBeforeSetupAndWorksAfterIt) {
  EXPECT_EQ(Reply::Error("not_set_up"), engine_.Request(notification_, "show", Notification("a")));
  EXPECT_FALSE(ShellHasIcon(window_));

  EXPECT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", kSetup));
  EXPECT_EQ(Reply::Success(nullptr), engine_.Request(notification_, "show", Notification("a")));
  EXPECT_TRUE(ShellHasIcon(window_));
}

TEST_F(NotificationComponentTest, ClickReportsTheNotificationShownLast) {
  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", kSetup));
  ASSERT_EQ(Reply::Success(nullptr), engine_.Request(notification_, "show", Notification("a")));
  ASSERT_EQ(Reply::Success(nullptr), engine_.Request(notification_, "show", Notification("b")));

  SendIconEvent(window_, NIN_BALLOONUSERCLICK);

  const std::vector<Event> expected = {{"notification", "click", {{"id", "b"}}}};
  EXPECT_EQ(expected, engine_.Events());
}

TEST_F(NotificationComponentTest, OnlyBalloonClicksAreReported) {
  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", kSetup));
  // Without a shown notification there is no id to report, so this click must leave no event
  // either.
  SendIconEvent(window_, NIN_BALLOONUSERCLICK);  // nothing shown yet
  ASSERT_EQ(Reply::Success(nullptr), engine_.Request(notification_, "show", Notification("a")));

  for (const UINT event : {UINT{WM_LBUTTONDOWN}, UINT{WM_LBUTTONUP}, UINT{WM_CONTEXTMENU},
                           UINT{NIN_BALLOONTIMEOUT}, UINT{NIN_BALLOONHIDE}}) {
    SendIconEvent(window_, event);
  }

  EXPECT_EQ(std::vector<Event>{}, engine_.Events());
}

TEST_F(NotificationComponentTest, MalformedRequestsAreRefused) {
  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", kSetup));
  // One argument lacks a required field and the other has one of the wrong type; both must be
  // refused even though setup has succeeded.
  nlohmann::json without_silent = Notification("a");
  without_silent.erase("silent");
  nlohmann::json numeric_id = Notification("a");
  numeric_id["id"] = 7;
  const struct {
    const char* method;
    std::string argument;
    Reply reply;
  } cases[] = {
      {"setup", "{}", Reply::Error("bad_argument")},
      {"setup", R"({"appName": 1, "shortcutPolicy": "requireCreate"})",
       Reply::Error("bad_argument")},
      {"show", without_silent.dump(), Reply::Error("bad_argument")},
      {"show", numeric_id.dump(), Reply::Error("bad_argument")},
      {"show", "not json", Reply::Error("bad_argument")},
      {"show", "[]", Reply::Error("bad_argument")},
      {"dismiss", "{}", Reply::Error("unknown_method")},
  };
  for (const auto& request : cases) {
    SCOPED_TRACE(request.argument);
    // Sent as raw text, because a JSON value could not carry the case that is not JSON at all.
    EXPECT_EQ(request.reply,
              engine_.RequestText(notification_, request.method, request.argument.c_str()));
  }
}

TEST_F(NotificationComponentTest, ShowWithoutMainWindowIsRefused) {
  // Setup has already succeeded, so the refusal below comes from the missing window and not from
  // `not_set_up`.
  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", kSetup));
  ::DestroyWindow(window_);

  EXPECT_EQ(Reply::Error("refused"), engine_.Request(notification_, "show", Notification("a")));
}

TEST_F(NotificationComponentTest, EndOfTheEngineRemovesTheIconAndTheDelegate) {
  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", kSetup));
  ASSERT_EQ(Reply::Success(nullptr), engine_.Request(notification_, "show", Notification("a")));
  // Makes sure that there is an icon to remove; otherwise the check after the end would prove
  // nothing.
  ASSERT_TRUE(ShellHasIcon(window_));

  // Ended here and not left to TearDown, so the window still exists and the icon's absence is due
  // to the component's cleanup.
  engine_.End();

  EXPECT_FALSE(ShellHasIcon(window_));
  EXPECT_EQ(0, ::FakeEngineDelegateCount());
}

}  // namespace
}  // namespace tallowin::components
