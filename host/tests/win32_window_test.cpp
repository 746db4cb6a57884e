/*
 * Drives Win32Window through real native windows and compares what Windows reports (rectangles,
 * focus, visibility, class registration, quit messages) with what the object promises. Messages
 * are mostly sent straight to the window, so their effects are there when the call returns and no
 * message loop is needed. The window class, the message queue and the counters below outlive a
 * single test: the fixture clears leftover quit messages, and each window object lives on the
 * stack so that its class goes with it.
 */
#include "host/win32_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/window_class_registration.h"
#include "support/engine_calls.h"
#include "support/import_patch.h"
#include "test_engine_control.h"

// RECT lives in the global namespace: its comparison and printing for the checks must too.
static bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static void PrintTo(const RECT& rect, std::ostream* out) {
  *out << "(" << rect.left << ", " << rect.top << ")-(" << rect.right << ", " << rect.bottom << ")";
}

namespace tallowin::host {
namespace {

bool WindowClassRegistered() {
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  // The class is looked up under the executable's module handle, the same one Open passes when it
  // creates the window.
  return ::GetClassInfoExW(::GetModuleHandleW(nullptr), kWindowClassName, &info) != 0;
}

RECT WindowRect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child) {
  // A RECT has the layout of two POINTs, so mapping two points converts both corners in one call.
  RECT rect = WindowRect(child);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Takes corners, as the checks do, and turns them into the position and size that CreateWindowExW
// expects. A child still attached to its parent is destroyed with it.
HWND MakeChild(HWND parent, RECT rect) {
  return ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                           ::GetModuleHandleW(nullptr), nullptr);
}

// Counts the DPI-changed-after-parent notes a window gets, by taking over its procedure.
int g_dpi_notes = 0;
// Must hold the replaced procedure before the window gets its next message, because
// CountingDpiNotes passes each one on to it.
WNDPROC g_static_procedure = nullptr;
LRESULT CALLBACK CountingDpiNotes(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DPICHANGED_AFTERPARENT) {
    ++g_dpi_notes;
  }
  return ::CallWindowProcW(g_static_procedure, window, message, wparam, lparam);
}

bool QuitMessagePending() {
  MSG message;
  // PM_REMOVE takes the quit message out of the queue, so asking also clears it: a second call
  // finds nothing unless another quit was posted.
  return ::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

class Win32WindowTest : public ::testing::Test {
 protected:
  // A WM_QUIT left by an earlier test on this thread would otherwise be taken for this test's own.
  void SetUp() override {
    TestEngineReset();
    while (QuitMessagePending()) {
    }
  }
};

// Notes what the hooks see: whether the native window still existed when BeforeDestroy ran.
class HookRecordingWindow : public Win32Window {
 public:
  void BeforeDestroy() override {
    // Gives true when DestroyNative calls the hook with a live window, and false when it holds
    // none or when WM_DESTROY has already cleared own_window().
    before_destroy.push_back(own_window() != nullptr && ::IsWindow(own_window()));
  }
  bool AfterCreate() override {
    after_create_saw_window = own_window() != nullptr && ::IsWindow(own_window());
    return after_create_result;
  }

  std::vector<bool> before_destroy;
  bool after_create_saw_window = false;
  bool after_create_result = true;
};

int register_class_calls = 0;
// The real function, which the counting replacement calls so that the class is truly registered.
decltype(&::RegisterClassExW) register_class = nullptr;

ATOM WINAPI CountingRegisterClassExW(const WNDCLASSEXW* window_class) {
  ++register_class_calls;
  return register_class(window_class);
}

TEST_F(Win32WindowTest, OpenTwiceDestroysTheFirstWindowAfterBeforeDestroyAndRegistersOnce) {
  register_class_calls = 0;
  const testing::ImportPatch patch("user32.dll", "RegisterClassExW",
                                   reinterpret_cast<void*>(&CountingRegisterClassExW));
  ASSERT_TRUE(patch.applied());
  // Set before the first Open, since the replacement calls through this pointer.
  register_class = reinterpret_cast<decltype(&::RegisterClassExW)>(patch.original());

  HookRecordingWindow window;
  ASSERT_TRUE(window.Open(L"first", {10, 10}, {300, 200}));
  const HWND first = window.own_window();
  EXPECT_TRUE(window.after_create_saw_window);
  // The first Open also went through DestroyNative and recorded false, as there was no window yet.
  // Dropping that entry makes front() belong to the second Open.
  window.before_destroy.clear();

  ASSERT_TRUE(window.Open(L"second", {10, 10}, {300, 200}));

  // BeforeDestroy ran first with the window still there, then again from its WM_DESTROY.
  ASSERT_FALSE(window.before_destroy.empty());
  EXPECT_TRUE(window.before_destroy.front());
  EXPECT_FALSE(::IsWindow(first));
  EXPECT_NE(first, window.own_window());
  EXPECT_TRUE(::IsWindow(window.own_window()));
  // The object stays alive between the two calls, so the live count never reaches zero and the
  // class stays registered for the second window.
  EXPECT_EQ(1, register_class_calls);
}

TEST_F(Win32WindowTest, ScalesOriginAndSizeByTheMonitorDpiTruncatingTowardZero) {
  struct Scaling {
    unsigned dpi;
    LogicalPoint origin;
    LogicalSize size;
    RECT expected;
  };
  // Origin and size are truncated separately and then added to give the right and bottom edges. In
  // the last case the scale is 1.5: 11 gives 16 and 333 gives 499, so the right edge is 515; 3
  // gives 4 and 201 gives 301, so the bottom is 305.
  const Scaling cases[] = {
      {96, {10, 10}, {640, 360}, {10, 10, 650, 370}},
      {120, {10, 10}, {640, 360}, {12, 12, 812, 462}},
      {144, {10, 10}, {640, 360}, {15, 15, 975, 555}},
      // 1.25 x 101 = 126.25 and 1.25 x -3 = -3.75: both truncated.
      {120, {-3, 7}, {101, 203}, {-3, 8, 123, 261}},
      {144, {11, 3}, {333, 201}, {16, 4, 515, 305}},
  };
  for (const Scaling& scaling : cases) {
    // Set before Open, which reads the monitor's DPI once to place the window.
    TestEngineSetDpi(scaling.dpi);
    Win32Window window;
    ASSERT_TRUE(window.Open(L"scaled", scaling.origin, scaling.size));
    EXPECT_EQ(scaling.expected, WindowRect(window.own_window())) << scaling.dpi << " DPI";
  }
  EXPECT_TRUE(testing::EngineCallsContain("DpiForMonitor"));
}

TEST_F(Win32WindowTest, WindowIsCreatedHiddenAndShownNormal) {
  Win32Window window;
  ASSERT_TRUE(window.Open(L"hidden", {10, 10}, {300, 200}));
  EXPECT_FALSE(::IsWindowVisible(window.own_window()));
  EXPECT_FALSE(window.ShowNormal());  // it was not visible before
  EXPECT_TRUE(::IsWindowVisible(window.own_window()));
  EXPECT_TRUE(window.ShowNormal());
}

TEST_F(Win32WindowTest, FailingAfterCreateFailsOpenAndKeepsTheWindowUntilDestroyed) {
  HookRecordingWindow window;
  window.after_create_result = false;
  EXPECT_FALSE(window.Open(L"failing", {10, 10}, {300, 200}));
  // Open returns AfterCreate's result without undoing the creation, so the caller still holds a
  // native window to destroy.
  const HWND native = window.own_window();
  EXPECT_TRUE(::IsWindow(native));
  window.DestroyNative();
  EXPECT_FALSE(::IsWindow(native));
  EXPECT_EQ(nullptr, window.own_window());
}

TEST_F(Win32WindowTest, AttachedContentFillsTheClientAreaOnSizeChanges) {
  Win32Window window;
  ASSERT_TRUE(window.Open(L"content", {10, 10}, {400, 300}));
  // Made elsewhere, as the view is made under the engine's own window.
  const HWND content = MakeChild(HWND_MESSAGE, {1, 2, 30, 40});
  // Taken over after creation and before AttachContent, so that the count covers the note sent
  // while attaching.
  g_static_procedure = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(content, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingDpiNotes)));
  g_dpi_notes = 0;
  window.AttachContent(content);
  EXPECT_EQ(content, window.content_window());
  EXPECT_EQ(window.own_window(), ::GetParent(content));
  EXPECT_EQ(window.ClientArea(), ChildRect(content));
  // Adopted from a window that may be at another DPI: the content reads its scale again.
  EXPECT_EQ(1, g_dpi_notes);

  ::SetWindowPos(window.own_window(), nullptr, 0, 0, 520, 410, SWP_NOMOVE | SWP_NOZORDER);
  // SetWindowPos sends WM_SIZE before it returns, so the content has already been refitted.
  EXPECT_EQ(window.ClientArea(), ChildRect(content));

  ::MoveWindow(content, 3, 4, 5, 6, FALSE);
  ::SendMessageW(window.own_window(), WM_SIZE, SIZE_RESTORED, 0);
  // The content was moved out of place and WM_SIZE sent with a zero size: the fit comes from the
  // real client area, not from the message's parameters.
  EXPECT_EQ(window.ClientArea(), ChildRect(content));
}

TEST_F(Win32WindowTest, SizeChangesWithoutContentMoveNoChild) {
  Win32Window window;
  ASSERT_TRUE(window.Open(L"no content", {10, 10}, {400, 300}));
  const RECT placed{5, 6, 25, 36};
  // Created as a child but never passed to AttachContent, so the window has no content to move.
  const HWND child = MakeChild(window.own_window(), placed);
  ::SetWindowPos(window.own_window(), nullptr, 0, 0, 520, 410, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(0, ::SendMessageW(window.own_window(), WM_SIZE, SIZE_RESTORED, 0));
  EXPECT_EQ(placed, ChildRect(child));
}

TEST_F(Win32WindowTest, DpiChangeTakesExactlyTheSuggestedRectangle) {
  for (const bool with_content : {false, true}) {
    Win32Window window;
    ASSERT_TRUE(window.Open(L"dpi", {10, 10}, {400, 300}));
    HWND content = nullptr;
    if (with_content) {
      content = MakeChild(window.own_window(), {0, 0, 10, 10});
      window.AttachContent(content);
    }
    // Scaling 400 by 300 by 1.5 would give 600 by 450, so a result of 611 by 377 can only come
    // from the message's rectangle.
    RECT suggested{37, 41, 37 + 611, 41 + 377};
    EXPECT_EQ(0, ::SendMessageW(window.own_window(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                                reinterpret_cast<LPARAM>(&suggested)));
    EXPECT_EQ(suggested, WindowRect(window.own_window())) << "content: " << with_content;
    if (with_content) {
      // The WM_DPICHANGED case does not move the content itself; the resize it causes sends
      // WM_SIZE, which does.
      EXPECT_EQ(window.ClientArea(), ChildRect(content));
    }
  }
}

TEST_F(Win32WindowTest, ActivationFocusesTheContentWindowBothWays) {
  Win32Window window;
  ASSERT_TRUE(window.Open(L"focus", {10, 10}, {400, 300}));
  window.ShowNormal();
  const HWND other = MakeChild(window.own_window(), {0, 0, 10, 10});
  const HWND content = MakeChild(window.own_window(), {0, 0, 10, 10});
  window.AttachContent(content);
  ASSERT_EQ(content, ::GetFocus());

  // Deactivation is included because the handler does not look at the state. Focus goes to the
  // other child first in each round, so the message has to bring it back.
  for (const WPARAM state : {WPARAM{WA_INACTIVE}, WPARAM{WA_ACTIVE}, WPARAM{WA_CLICKACTIVE}}) {
    ::SetFocus(other);
    ASSERT_EQ(other, ::GetFocus());
    EXPECT_EQ(0, ::SendMessageW(window.own_window(), WM_ACTIVATE, state, 0));
    EXPECT_EQ(content, ::GetFocus()) << "activation state " << state;
  }
}

TEST_F(Win32WindowTest, ActivationWithoutContentLeavesTheFocusAlone) {
  Win32Window window;
  ASSERT_TRUE(window.Open(L"no focus", {10, 10}, {400, 300}));
  window.ShowNormal();
  const HWND other = MakeChild(window.own_window(), {0, 0, 10, 10});
  ::SetFocus(other);
  ASSERT_EQ(other, ::GetFocus());
  EXPECT_EQ(0, ::SendMessageW(window.own_window(), WM_ACTIVATE, WA_ACTIVE, 0));
  EXPECT_EQ(other, ::GetFocus());
}

TEST_F(Win32WindowTest, DestroyedNativeWindowPostsQuitOnlyWhenAsked) {
  for (const bool quit_when_closed : {false, true}) {
    HookRecordingWindow window;
    ASSERT_TRUE(window.Open(L"quit", {10, 10}, {300, 200}));
    window.SetQuitWhenClosed(quit_when_closed);
    // Removes the entry made by Open, leaving just the one from WM_DESTROY.
    window.before_destroy.clear();
    ::DestroyWindow(window.own_window());
    EXPECT_EQ(nullptr, window.own_window());
    EXPECT_EQ(std::vector<bool>{false}, window.before_destroy);
    // Also empties the queue for whatever runs next.
    EXPECT_EQ(quit_when_closed, QuitMessagePending());
  }
}

TEST_F(Win32WindowTest, ClassIsUnregisteredWithTheLastWindowObjectAndRegisteredAgain) {
  {
    Win32Window first;
    ASSERT_TRUE(first.Open(L"first", {10, 10}, {300, 200}));
    {
      Win32Window second;
      ASSERT_TRUE(second.Open(L"second", {10, 10}, {300, 200}));
      ::DestroyWindow(second.own_window());
      ::DestroyWindow(first.own_window());
      // Objects still alive: the class stays even without native windows.
      EXPECT_TRUE(WindowClassRegistered());
    }
    // The second object is gone but the first still counts, although neither has a native window.
    EXPECT_TRUE(WindowClassRegistered());
    EXPECT_TRUE(WindowClassRegistration::Get().registered());
  }
  // The last destructor brings the count to zero, and DestroyNative then unregisters the class
  // even with no window left to destroy.
  EXPECT_FALSE(WindowClassRegistered());
  EXPECT_FALSE(WindowClassRegistration::Get().registered());

  Win32Window again;
  ASSERT_TRUE(again.Open(L"again", {10, 10}, {300, 200}));
  EXPECT_TRUE(WindowClassRegistered());
  EXPECT_TRUE(::IsWindow(again.own_window()));
}

TEST_F(Win32WindowTest, DestroyingTheObjectDestroysItsNativeWindow) {
  HWND native = nullptr;
  {
    Win32Window window;
    ASSERT_TRUE(window.Open(L"owned", {10, 10}, {300, 200}));
    native = window.own_window();
  }
  EXPECT_FALSE(::IsWindow(native));
  // The destructor lowers the count before it calls DestroyNative, so the count is already zero
  // once the window has gone.
  EXPECT_FALSE(WindowClassRegistered());
}

}  // namespace
}  // namespace tallowin::host
