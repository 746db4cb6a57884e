/*
 * Opens real host windows on the test's own thread against the test engine, then compares the
 * engine's call log and the state of the native windows with what is expected. Messages go in
 * through SendMessageW or directly through HandleMessage, and frames are drawn by hand with
 * TestEngineDrawFrame, so each step has finished before its checks run. The test engine's settings
 * and log are shared by the whole process. Tests therefore reset them once the setup calls are out
 * of the way, and what is logged afterwards belongs to the step under test.
 */
#include "host/view_host_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_calls.h"
#include "test_engine_control.h"

namespace tallowin::host {
namespace {

using testing::EngineCalls;
using testing::EngineCallsWithoutMessages;

// Takes the quit message off this thread's queue as well as reporting it, so a second call does
// not see the same one again and none is left for a later test.
bool QuitMessagePending() {
  MSG message;
  return ::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

class ViewHostWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { TestEngineReset(); }

  // Right and bottom lie just outside the area, so plain differences give the size: {0, 0, 400,
  // 300} becomes "400x300", the form the log uses for CreateViewController.
  static std::string SizeOf(const RECT& area) {
    return std::to_string(area.right - area.left) + "x" + std::to_string(area.bottom - area.top);
  }
};

TEST_F(ViewHostWindowTest, AfterCreateStartsTheEngineRegistersComponentsAndAttachesTheView) {
  EngineProject project(L"data");
  // The empty last argument has to arrive as an entry of its own, seen as the closing [] in the
  // log, and the one with a space must stay whole.
  project.entry_arguments = {"one", "two words", ""};
  ViewHostWindow window(project);
  ASSERT_TRUE(window.Open(L"tallowin", {10, 10}, {400, 300}));

  // The comparison is exact, order included. Components register once the view is there, and the
  // frame callback is set before ForceRedraw, so the frame asked for finds it pending.
  const std::vector<std::string> expected = {
      "DpiForMonitor",
      "CreateEngine assets=data\\assets icu=data\\icudtl.dat module=data\\app.so entry=[] "
      "arguments=[one],[two words],[] options=0,0",
      "EngineMessenger",
      "CreateViewController " + SizeOf(window.ClientArea()),
      "ViewOfController",
      "RegistrarFor notification",
      "RegisterNotificationComponent notification",
      "RegistrarFor screen_info",
      "RegisterScreenInfoComponent screen_info",
      "RegistrarFor tray",
      "RegisterTrayComponent tray",
      "RegistrarFor window",
      "RegisterWindowComponent window",
      "ViewWindow",
      "SetNextFrameCallback",
      "ForceRedraw",
  };
  EXPECT_EQ(expected, EngineCallsWithoutMessages());

  const HWND view = window.content_window();
  ASSERT_TRUE(::IsWindow(view));
  EXPECT_EQ(window.own_window(), ::GetParent(view));
  RECT view_rect{};
  ::GetClientRect(view, &view_rect);
  EXPECT_EQ(SizeOf(window.ClientArea()), SizeOf(view_rect));
}

TEST_F(ViewHostWindowTest, NoArgumentsReachTheEngineAsANullList) {
  // This project has no entry arguments. The log tells a null list from bracketed entries, so the
  // two cannot be confused.
  ViewHostWindow window(EngineProject(L"x"));
  ASSERT_TRUE(window.Open(L"t", {10, 10}, {300, 200}));
  EXPECT_TRUE(testing::EngineCallsContain(
      "CreateEngine assets=x\\assets icu=x\\icudtl.dat module=x\\app.so entry=[] "
      "arguments=null options=0,0"));
}

TEST_F(ViewHostWindowTest, ShowsItselfAtTheNextFrameOnce) {
  ViewHostWindow window(EngineProject(L"data"));
  int firstFrames = 0;
  window.AtFirstFrame([&firstFrames] { ++firstFrames; });
  ASSERT_TRUE(window.Open(L"t", {10, 10}, {300, 200}));
  EXPECT_FALSE(::IsWindowVisible(window.own_window()));
  EXPECT_EQ(0, firstFrames);

  // True means a callback was pending. Running it shows the window and calls the function given to
  // AtFirstFrame.
  EXPECT_TRUE(TestEngineDrawFrame());
  EXPECT_TRUE(::IsWindowVisible(window.own_window()));
  EXPECT_EQ(1, firstFrames);

  ::ShowWindow(window.own_window(), SW_HIDE);
  // The callback was used up by the first frame, so a window hidden since then is not brought back
  // by later drawing.
  EXPECT_FALSE(TestEngineDrawFrame());
  EXPECT_FALSE(::IsWindowVisible(window.own_window()));
  EXPECT_EQ(1, firstFrames);
}

TEST_F(ViewHostWindowTest, FailingEngineOrViewControllerFailsOpenWithoutComponents) {
  struct Failure {
    const char* what;
    bool engine;
    bool view_controller;
  };
  // Each case fails one step and leaves the other working.
  for (const Failure& failure : {Failure{"engine", true, false}, Failure{"view", false, true}}) {
    TestEngineReset();
    TestEngineFailCreateEngine(failure.engine);
    TestEngineFailCreateViewController(failure.view_controller);
    // Kept outside the inner block so that the handle can still be checked once the window object
    // is gone.
    HWND native = nullptr;
    {
      ViewHostWindow window(EngineProject(L"data"));
      ::testing::internal::CaptureStderr();
      EXPECT_FALSE(window.Open(L"t", {10, 10}, {300, 200})) << failure.what;
      std::string error = ::testing::internal::GetCapturedStderr();
      std::erase(error, '\r');
      EXPECT_EQ("Failed to create view controller.\n", error);
      native = window.own_window();
      EXPECT_TRUE(::IsWindow(native));
      EXPECT_FALSE(::IsWindowVisible(native));
      EXPECT_EQ(nullptr, window.content_window());
    }
    EXPECT_FALSE(::IsWindow(native));
    // Read after the object's end, so the log covers its teardown as well as the failed Open.
    for (const std::string& call : EngineCallsWithoutMessages()) {
      // No view, no components; the engine was handed over, so the host never destroys it.
      EXPECT_FALSE(call.starts_with("ViewOfController") || call.starts_with("RegistrarFor") ||
                   call.starts_with("DestroyEngine") || call.starts_with("DestroyViewController"))
          << failure.what << ": " << call;
    }
  }
}

TEST_F(ViewHostWindowTest, EveryMessageIsOfferedToTheEngineFirst) {
  ViewHostWindow window(EngineProject(L"data"));
  ASSERT_TRUE(window.Open(L"t", {10, 10}, {300, 200}));
  // Drops what Open logged, leaving the one message sent below: WM_USER is 0x0400, and 7 more
  // gives 0x0407.
  TestEngineReset();
  ::SendMessageW(window.own_window(), WM_USER + 7, 0, 0);
  EXPECT_EQ(std::vector<std::string>{"HandleTopLevelMessage 0x0407"}, EngineCalls());
}

TEST_F(ViewHostWindowTest, EngineHandledMessagesGetTheEngineResultAndNoBaseHandling) {
  ViewHostWindow window(EngineProject(L"data"));
  ASSERT_TRUE(window.Open(L"t", {10, 10}, {300, 200}));
  const HWND view = window.content_window();

  // Default handling of WM_CLOSE would destroy the window, so the window still standing shows that
  // the engine's answer ended the matter.
  TestEngineHandleMessage(WM_CLOSE, 42);
  EXPECT_EQ(42, ::SendMessageW(window.own_window(), WM_CLOSE, 0, 0));
  EXPECT_TRUE(::IsWindow(window.own_window()));

  TestEngineHandleMessage(WM_SIZE, 7);
  ::MoveWindow(view, 1, 2, 3, 4, FALSE);
  // The view was just given a size of 3x4 that does not fit the client area. It keeps that size
  // only if the host's own resizing is skipped.
  EXPECT_EQ(7, ::SendMessageW(window.own_window(), WM_SIZE, SIZE_RESTORED, 0));
  RECT view_rect{};
  ::GetClientRect(view, &view_rect);
  EXPECT_EQ("3x4", SizeOf(view_rect));

  // With WM_DESTROY taken by the engine, neither the quit message nor the engine's teardown
  // follows, even though quitting on close is switched on.
  TestEngineHandleMessage(WM_DESTROY, 0);
  window.SetQuitWhenClosed(true);
  ::DestroyWindow(window.own_window());
  EXPECT_FALSE(QuitMessagePending());
  EXPECT_FALSE(testing::EngineCallsContain("DestroyViewController"));
}

TEST_F(ViewHostWindowTest, UnhandledCloseDestroysTheWindowAndEndsTheEngine) {
  {
    ViewHostWindow window(EngineProject(L"data"));
    ASSERT_TRUE(window.Open(L"t", {10, 10}, {300, 200}));
    // Both handles are copied before closing, because own_window() is null afterwards.
    const HWND native = window.own_window();
    const HWND view = window.content_window();
    TestEngineReset();

    ::SendMessageW(native, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(native));
    EXPECT_FALSE(::IsWindow(view));
    EXPECT_EQ(nullptr, window.own_window());
    // SetQuitWhenClosed was not called here, so closing the window posts no quit message.
    EXPECT_FALSE(QuitMessagePending());
    EXPECT_EQ(std::vector<std::string>{"DestroyViewController"}, EngineCallsWithoutMessages());
    // The pending frame callable ended with the engine.
    EXPECT_FALSE(TestEngineDrawFrame());
    // Clears the log inside the block, so the check after it sees just the destructor's calls.
    TestEngineReset();
  }
  // The object's end has nothing more to release from the engine.
  EXPECT_EQ(std::vector<std::string>{}, EngineCalls());
}

TEST_F(ViewHostWindowTest, FontChangeReloadsFontsOnlyWhileTheViewControllerExists) {
  // A plain window to address the messages to while the host window has no native window.
  const HWND stand_in = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
  ViewHostWindow window(EngineProject(L"data"));

  // Without a view controller the message is not even offered to the engine, hence an empty log
  // rather than one without the reload.
  window.HandleMessage(stand_in, WM_FONTCHANGE, 0, 0);
  EXPECT_EQ(std::vector<std::string>{}, EngineCalls()) << "before the view controller";

  ASSERT_TRUE(window.Open(L"t", {10, 10}, {300, 200}));
  TestEngineReset();
  EXPECT_EQ(0, ::SendMessageW(window.own_window(), WM_FONTCHANGE, 0, 0));
  // 0x001D is WM_FONTCHANGE. The engine is offered it first, and the reload follows because the
  // engine left it unhandled.
  EXPECT_EQ((std::vector<std::string>{"HandleTopLevelMessage 0x001D", "ReloadSystemFonts"}),
            EngineCalls())
      << "with the view controller";

  TestEngineReset();
  TestEngineHandleMessage(WM_FONTCHANGE, 0);
  ::SendMessageW(window.own_window(), WM_FONTCHANGE, 0, 0);
  EXPECT_EQ(std::vector<std::string>{"HandleTopLevelMessage 0x001D"}, EngineCalls())
      << "handled by the engine";

  ::DestroyWindow(window.own_window());
  TestEngineReset();
  // The object outlives its native window, and a late message must not reach the controller that
  // went with it.
  window.HandleMessage(stand_in, WM_FONTCHANGE, 0, 0);
  EXPECT_EQ(std::vector<std::string>{}, EngineCalls()) << "after BeforeDestroy";
  ::DestroyWindow(stand_in);
}

}  // namespace
}  // namespace tallowin::host
