/*
 * Exercises the window component from outside: requests go in through a fake engine session, and
 * the tests check the replies, the state of a Win32 window and the events sent back. The fixture
 * opens the window and registers the component for each test. Closing is tested by sending
 * WM_CLOSE to the window itself, with and without a shell icon, because the component's answer
 * depends on that icon.
 */
#include <gtest/gtest.h>

#include "shared/shell_icon.h"
#include "support/fake_engine_session.h"
#include "tallowin/components.h"

namespace tallowin::components {
namespace {

using testing::Event;
using testing::FakeEngineSession;
using testing::Reply;

// Replies are compared whole, so a method that returned a value instead of null would not match
// this.
const Reply kDone = Reply::Success(nullptr);

class WindowComponentTest : public ::testing::Test {
 protected:
  // Some tests destroy the window themselves, so it is checked before being destroyed here.
  void TearDown() override {
    engine_.End();
    if (::IsWindow(window_)) {
      ::DestroyWindow(window_);
    }
  }

  Reply Request(const char* method) { return engine_.Request(window_component_, method); }

  // Fields are initialised in the order declared: engine_ has to stand before window_component_,
  // whose initialiser registers with it.
  FakeEngineSession engine_;
  HWND window_ = ::FakeEngineOpenMainWindow();
  RegistrarHandle window_component_ =
      engine_.Register(TALLOWIN_WINDOW_COMPONENT_NAME, &::RegisterWindowComponent);
};

TEST_F(WindowComponentTest, ShowActivatesTheHiddenWindowAndHideHidesIt) {
  ASSERT_EQ(kDone, Request("initialize"));
  // Were the window visible from the start, the check after "show" would prove nothing.
  ASSERT_FALSE(::IsWindowVisible(window_));

  EXPECT_EQ(kDone, Request("show"));
  EXPECT_TRUE(::IsWindowVisible(window_));
  EXPECT_EQ(window_, ::GetForegroundWindow());

  EXPECT_EQ(kDone, Request("hide"));
  EXPECT_FALSE(::IsWindowVisible(window_));
}

TEST_F(WindowComponentTest, RestoreBringsBackAMinimisedWindowAndShowDoesNot) {
  ::ShowWindow(window_, SW_SHOWMINIMIZED);
  EXPECT_EQ(Reply::Success(true), Request("isMinimized"));

  EXPECT_EQ(kDone, Request("show"));
  // SW_SHOW leaves a minimised window minimised; only SW_RESTORE in the "restore" request undoes
  // it.
  EXPECT_EQ(Reply::Success(true), Request("isMinimized"));

  EXPECT_EQ(kDone, Request("restore"));
  EXPECT_EQ(Reply::Success(false), Request("isMinimized"));
  EXPECT_TRUE(::IsWindowVisible(window_));
}

TEST_F(WindowComponentTest, FocusTakesTheFocusFromAnotherWindowButNotFromItsChild) {
  ::ShowWindow(window_, SW_SHOW);
  const HWND other = ::CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                       0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ::SetForegroundWindow(other);
  // The focus must really be elsewhere first, or the request below could pass without doing
  // anything.
  ASSERT_EQ(other, ::GetForegroundWindow());

  EXPECT_EQ(kDone, Request("focus"));
  EXPECT_EQ(window_, ::GetForegroundWindow());
  EXPECT_EQ(window_, ::GetFocus());

  const HWND child = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20,
                                       window_, nullptr, nullptr, nullptr);
  ::SetFocus(child);
  // The focus is already inside window_, so Focus finds it with IsChild and skips SetFocus;
  // otherwise the edit control would lose it.
  EXPECT_EQ(kDone, Request("focus"));
  EXPECT_EQ(child, ::GetFocus());
  ::DestroyWindow(other);
}

TEST_F(WindowComponentTest, DestroyAnswersBeforeTheEngineEndsWithTheWindow) {
  // As in the program, destroying the main window ends the engine and the component.
  ::FakeEngineEndOnDestroy(true);

  // Destroy only stores the DestroyWindow call in after_reply, so the reply is out before the
  // window and the engine go.
  EXPECT_EQ(kDone, Request("destroy"));
  EXPECT_FALSE(::IsWindow(window_));
  EXPECT_EQ(0, ::FakeEngineDelegateCount());
}

TEST_F(WindowComponentTest, CloseIsReportedInsteadOfCarriedOutWhileTheTrayIconIsThere) {
  ASSERT_TRUE(EnsureShellIcon(window_));
  // None of these requests may send an event: the list expected below holds the close alone.
  Request("show");
  Request("hide");
  ::ShowWindow(window_, SW_SHOWMINIMIZED);
  Request("restore");

  EXPECT_EQ(0, ::SendMessageW(window_, WM_CLOSE, 0, 0));

  EXPECT_TRUE(::IsWindow(window_));
  const std::vector<Event> expected = {{"window", "close", nlohmann::json::object()}};
  EXPECT_EQ(expected, engine_.Events());
  // The test put the icon up itself and the window component never removes one, so it is taken
  // down here.
  RemoveShellIcon(window_);
}

TEST_F(WindowComponentTest, WithoutATrayIconClosingIsLeftToTheWindow) {
  // A hidden window could not be reached again: the close goes on and ends the window.
  ::FakeEngineEndOnDestroy(true);
  // Adding the icon and removing it again covers one that has gone, not just one that never
  // existed.
  ASSERT_TRUE(EnsureShellIcon(window_));
  RemoveShellIcon(window_);

  ::SendMessageW(window_, WM_CLOSE, 0, 0);

  EXPECT_FALSE(::IsWindow(window_));
  EXPECT_TRUE(engine_.Events().empty());
}

TEST_F(WindowComponentTest, MethodsNeedTheMainWindow) {
  ::DestroyWindow(window_);

  // Initialize does not look for the window, so it succeeds where the methods below answer
  // no_window.
  EXPECT_EQ(kDone, Request("initialize"));
  for (const char* method : {"isMinimized", "restore", "show", "hide", "focus", "destroy"}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(Reply::Error("no_window"), Request(method));
  }
}

TEST_F(WindowComponentTest, UnknownMethodsAndMalformedArgumentsAreRefused) {
  EXPECT_EQ(Reply::Error("unknown_method"), Request("maximize"));
  // Hide ignores its argument, so this refusal has to come before the method is run.
  EXPECT_EQ(Reply::Error("bad_argument"), engine_.RequestText(window_component_, "hide", "[]"));
  EXPECT_TRUE(::IsWindow(window_));
}

}  // namespace
}  // namespace tallowin::components
