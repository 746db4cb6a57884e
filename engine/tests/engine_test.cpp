// The engine under Wine with the test module: start-up, the loop, frames, channels and the end.
#include <gtest/gtest.h>
#include <ole2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/tests/test_module_log.h"
#include "tallowin/component_api.h"
#include "tallowin/engine_api.h"
#include "tallowin/module_api.h"

namespace {

// Runs the thread's messages until `done` holds or a generous bound passes.
bool pumpUntil(const std::function<bool()>& done, int rounds = 500) {
  for (int i = 0; i < rounds; ++i) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    if (done()) {
      return true;
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return done();
}

void pumpFor(int rounds) {
  pumpUntil([] { return false; }, rounds);
}

// The process's committed memory of one kind: MEM_PRIVATE (its own, as Windows accounts it) or
// MEM_MAPPED (views of files).
std::size_t committedBytes(DWORD type) {
  std::size_t total = 0;
  MEMORY_BASIC_INFORMATION region{};
  for (auto* address = static_cast<const char*>(nullptr);
       ::VirtualQuery(address, &region, sizeof(region)) == sizeof(region);
       address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == type) {
      total += region.RegionSize;
    }
  }
  return total;
}

DWORD handleCount() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return count;
}

// A top-level window that offers its messages to the engine first, as the host's does.
class HostWindow {
 public:
  HostWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &HostWindow::procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"EngineTestHost";
    ::RegisterClassW(&windowClass);
    window = ::CreateWindowW(L"EngineTestHost", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                             nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~HostWindow() { ::DestroyWindow(window); }

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<HostWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    LRESULT result = 0;
    if (self && self->controller &&
        HandleTopLevelMessage(self->controller, window, message, wparam, lparam, &result)) {
      return result;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
  }

  HWND window = nullptr;
  ViewControllerHandle controller = nullptr;
};

// The test component's request "end" ends the engine from inside the handler, as destroying the
// main window does.
ViewControllerHandle* endingController = nullptr;

// The test component: echoes each request from another thread, as a component may.
void echo(void*, const char* method, const char* argument, ReplyHandle reply) {
  if (std::string(method) == "end" && endingController && *endingController) {
    DestroyViewController(std::exchange(*endingController, nullptr));
    ReplySuccess(reply, "null");  // after the end: dropped
    return;
  }
  std::thread([method = std::string(method), argument = std::string(argument), reply] {
    ReplySuccess(reply, (R"({"method":")" + method + R"(","argument":)" + argument + "}").c_str());
  }).detach();
}

struct Started {
  TestModuleLog log;
  std::string logAddress;
  EngineHandle engine = nullptr;
  ViewControllerHandle controller = nullptr;
};

EngineHandle createEngine(const wchar_t* module, const std::string& logAddress,
                          const char* extra = nullptr) {
  const char* arguments[] = {logAddress.c_str(), "second", extra};
  EngineStartOptions options{L"data\\assets", L"data\\icudtl.dat", module, "",
                             extra ? 3 : 2,   arguments,           0,      0};
  return CreateEngine(&options);
}

class EngineTest : public ::testing::Test {
 protected:
  void start(const char* extra = nullptr, const wchar_t* module = L"data\\app.so") {
    char address[32];
    std::snprintf(address, sizeof address, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&log)));
    engine = createEngine(module, address, extra);
    ASSERT_NE(engine, nullptr);
    host.controller = CreateViewController(320, 200, engine);
    ASSERT_NE(host.controller, nullptr);
    RegistrarHandle registrar = RegistrarFor(engine, "test");
    ASSERT_EQ(registrar, RegistrarFor(engine, "test"));  // one registrar per name
    RegistrarSetRequestHandler(registrar, &echo, nullptr, nullptr);
    view = ViewWindow(ViewOfController(host.controller));
    ASSERT_NE(view, nullptr);
    ::SetParent(view, host.window);
  }
  void TearDown() override {
    // The test component answers the module's first two requests from threads of its own: they
    // are let finish first, so none is still starting while the test program ends.
    if (host.controller && log.started) {
      pumpUntil([&] { return log.replies.size() >= 2; }, 200);
    }
    if (host.controller) {
      DestroyViewController(std::exchange(host.controller, nullptr));
    }
  }

  TestModuleLog log;
  HostWindow host;
  EngineHandle engine = nullptr;
  HWND view = nullptr;
};

}  // namespace

TEST_F(EngineTest, TheModuleStartsFromTheLoopWithItsArguments) {
  start();
  EXPECT_FALSE(log.started);  // the entry waits for the message loop
  ASSERT_TRUE(pumpUntil([&] { return log.started; }));
  EXPECT_EQ(log.entry, "");
  EXPECT_EQ(log.arguments, std::vector<std::string>{"second"});
  EXPECT_EQ(log.width, 320);
  EXPECT_EQ(log.height, 200);
  EXPECT_FLOAT_EQ(log.scale, 1.0f);
}

// The DPI the tests below give a window: `adoptedDpi` once it lives under the host's window, the
// system's for the engine's own hidden window before that.
unsigned adoptedDpi = 96;
HWND adoptingHost = nullptr;
unsigned dpiByParent(HWND window) {
  return ::GetAncestor(window, GA_ROOT) == adoptingHost ? adoptedDpi : DpiForMonitor(nullptr);
}

TEST_F(EngineTest, TheScaleIsReadAgainAfterAdoptionAndOnEveryDpiChange) {
  adoptingHost = host.window;
  adoptedDpi = 120;  // the host's window on a monitor at 125 %
  ReplaceWindowDpiForTests(&dpiByParent);
  const std::unique_ptr<void, void (*)(void*)> restore(
      &adoptedDpi, [](void*) { ReplaceWindowDpiForTests(nullptr); });
  start();  // made under the engine's own window, then adopted by the host's
  ASSERT_TRUE(pumpUntil([&] { return log.started; }));
  EXPECT_FLOAT_EQ(log.scale, static_cast<float>(DpiForMonitor(nullptr)) / 96);

  // The host tells the view it was adopted.
  ::SendMessageW(view, WM_DPICHANGED_AFTERPARENT, 0, 0);
  EXPECT_FLOAT_EQ(log.scale, 1.25f);
  // Moved to other monitors: the top-level window hears of it and the view follows.
  for (const unsigned dpi : {144u, 120u, 192u}) {
    adoptedDpi = dpi;
    ::SendMessageW(host.window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), 0);
    EXPECT_FLOAT_EQ(log.scale, static_cast<float>(dpi) / 96) << dpi;
  }
}

// Wine cannot switch high contrast on: the tests say whether it is, the colours are Wine's.
bool highContrastOn = false;
bool highContrastState() {
  return highContrastOn;
}
std::string systemContrast() {
  std::string text;
  for (const int index : {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT,
                          COLOR_GRAYTEXT, COLOR_BTNFACE, COLOR_BTNTEXT}) {
    const COLORREF c = ::GetSysColor(index);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%s%02x%02x%02x%02x", text.empty() ? "" : " ", 0xff,
                  GetRValue(c), GetGValue(c), GetBValue(c));
    text += hex;
  }
  return text;
}

TEST_F(EngineTest, HighContrastReachesTheModuleBeforeItsEntryAndWhenItComesOrGoes) {
  highContrastOn = true;
  ReplaceHighContrastStateForTests(&highContrastState);
  const std::unique_ptr<void, void (*)(void*)> restore(
      &highContrastOn, [](void*) { ReplaceHighContrastStateForTests(nullptr); });
  start();
  ASSERT_TRUE(pumpUntil([&] { return log.started; }));
  const std::string colors = systemContrast();
  EXPECT_EQ(log.contrast, std::vector<std::string>{colors});  // before the first frame

  // Other settings, and colour messages that change nothing, are not passed on.
  ::SendMessageW(host.window, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  ::SendMessageW(host.window, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(log.contrast.size(), 1u);

  highContrastOn = false;
  ::SendMessageW(host.window, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  highContrastOn = true;
  ::SendMessageW(host.window, WM_THEMECHANGED, 0, 0);
  EXPECT_EQ(log.contrast, (std::vector<std::string>{colors, "off", colors}));
}

TEST_F(EngineTest, ChangesOfTheTimeZoneOrRegionalSettingsReachTheModule) {
  start();
  ASSERT_TRUE(pumpUntil([&] { return log.started; }));
  // What Windows sends to every top-level window after the clock or the zone was set, and after
  // the regional settings changed.
  ::SendMessageW(host.window, WM_TIMECHANGE, 0, 0);
  EXPECT_EQ(log.timeChanges, 1);
  ::SendMessageW(host.window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
  EXPECT_EQ(log.timeChanges, 2);

  // Other settings are not passed on.
  ::SendMessageW(host.window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Policy"));
  ::SendMessageW(host.window, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  ::SendMessageW(host.window, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  EXPECT_EQ(log.timeChanges, 2);
}

TEST_F(EngineTest, KeysReachTheModuleAndAHeldEnterOrSpaceActsOnce) {
  start();
  ASSERT_TRUE(pumpUntil([&] { return log.started; }));
  constexpr LPARAM kFirst = 1;                       // a fresh press
  constexpr LPARAM kRepeat = 1 | (LPARAM{1} << 30);  // the key was already down
  const struct {
    WPARAM virtualKey;
    LPARAM state;
  } presses[] = {{VK_RETURN, kFirst}, {VK_RETURN, kRepeat}, {VK_SPACE, kRepeat}, {VK_SPACE, kFirst},
                 {VK_DOWN, kFirst},   {VK_DOWN, kRepeat},   {VK_NEXT, kRepeat},  {VK_HOME, kFirst},
                 {VK_END, kFirst},    {VK_PRIOR, kFirst},   {VK_UP, kFirst},     {'A', kFirst}};
  for (const auto& press : presses) {
    ::SendMessageW(view, WM_KEYDOWN, press.virtualKey, press.state);
  }
  // Arrows and page keys repeat while held; Enter and Space act only on a fresh press.
  EXPECT_EQ(log.keys,
            (std::vector<int>{TALLOWIN_KEY_ENTER, TALLOWIN_KEY_SPACE, TALLOWIN_KEY_DOWN,
                              TALLOWIN_KEY_DOWN, TALLOWIN_KEY_PAGE_DOWN, TALLOWIN_KEY_HOME,
                              TALLOWIN_KEY_END, TALLOWIN_KEY_PAGE_UP, TALLOWIN_KEY_UP}));
}

TEST_F(EngineTest, RequestsGetOneReplyEachAndEventsReachTheModule) {
  start();
  ASSERT_TRUE(pumpUntil([&] { return log.replies.size() >= 2; }));
  RegistrarHandle registrar = RegistrarFor(engine, "test");
  std::thread([registrar] { RegistrarSendEvent(registrar, "changed", R"({"x":2})"); }).join();
  ASSERT_TRUE(pumpUntil([&] { return !log.events.empty(); }));
  pumpFor(10);
  // The component answers from another thread: the two replies may come in either order.
  std::sort(log.replies.begin(), log.replies.end());
  EXPECT_EQ(log.replies, (std::vector<std::string>{R"(1 ok {"method":"echo","argument":{"n":1}})",
                                                   "2 error unavailable"}));
  EXPECT_EQ(log.events, std::vector<std::string>{R"(test changed {"x":2})"});
}

TEST_F(EngineTest, TimersAndWakesFromOtherThreadsRunOnTheWindowsThread) {
  start();
  ASSERT_TRUE(pumpUntil([&] { return log.workerWoke && log.timerRuns > 0; }));
  EXPECT_EQ(log.runsOffThread, 0);
  EXPECT_EQ(log.windowThread, ::GetCurrentThreadId());
  pumpFor(10);
  // A timer fires once. The module counts every run after its 30 ms, and on a loaded machine the
  // worker's wake can arrive after them: at most one run more. A timer that repeated would have
  // run several times in the 100 ms pumped.
  EXPECT_GE(log.timerRuns, 1);
  EXPECT_LE(log.timerRuns, 2);
}

TEST_F(EngineTest, TheNextFrameCallbackFiresOnceAfterAFrameAlsoWhenOneWasDrawnBefore) {
  start();
  ASSERT_TRUE(pumpUntil([&] { return log.renders > 0; }));
  pumpFor(5);
  int calls = 0;
  SetNextFrameCallback(
      engine, [](void* data) { ++*static_cast<int*>(data); }, &calls);
  pumpFor(5);
  EXPECT_EQ(calls, 0);  // nothing new was drawn
  ForceRedraw(host.controller);
  ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
  ForceRedraw(host.controller);
  pumpFor(10);
  EXPECT_EQ(calls, 1);
  // The frame reached the view's window.
  ::ShowWindow(host.window, SW_SHOW);
  ::MoveWindow(view, 0, 0, 320, 200, TRUE);
  ::UpdateWindow(view);
  HDC dc = ::GetDC(view);
  const COLORREF pixel = ::GetPixel(dc, 10, 10);
  ::ReleaseDC(view, dc);
  EXPECT_EQ(pixel, RGB(0x2e, 0x7d, 0x32));
}

TEST_F(EngineTest, ADelegateThatHandlesAMessageGivesItsResult) {
  start();
  RegistrarHandle registrar = RegistrarFor(engine, "window");
  const int id = RegistrarAddTopLevelMessageDelegate(
      registrar,
      [](void*, HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message == WM_USER + 5) {
          *result = 42;
          return true;
        }
        return false;
      },
      nullptr);
  EXPECT_NE(id, 0);
  EXPECT_EQ(RegistrarMainWindow(registrar), host.window);
  EXPECT_EQ(::SendMessageW(host.window, WM_USER + 5, 0, 0), 42);
  LRESULT result = 7;
  EXPECT_FALSE(HandleTopLevelMessage(host.controller, host.window, WM_USER + 6, 0, 0, &result));
  EXPECT_EQ(result, 7);
  RegistrarRemoveTopLevelMessageDelegate(registrar, id);
  EXPECT_FALSE(HandleTopLevelMessage(host.controller, host.window, WM_USER + 5, 0, 0, &result));
}

TEST_F(EngineTest, DestroyingTheViewControllerEndsTheModuleAndItsTimers) {
  start();
  ASSERT_TRUE(pumpUntil([&] { return log.started; }));
  const int runs = log.runs;
  DestroyViewController(std::exchange(host.controller, nullptr));
  EXPECT_TRUE(log.destroyed);
  EXPECT_FALSE(::IsWindow(view));
  pumpFor(10);  // the 30 ms timer would have fired by now
  EXPECT_EQ(log.runs, runs);
  // The module file is unloaded.
  EXPECT_EQ(::GetModuleHandleW(L"app.so"), nullptr);
}

TEST_F(EngineTest, ARequestThatEndsTheEngineRunsAfterTheModulesCallReturned) {
  endingController = &host.controller;
  start("end");
  ASSERT_TRUE(pumpUntil([&] { return log.destroyed; }));
  endingController = nullptr;
  EXPECT_TRUE(log.startReturned);
  EXPECT_EQ(host.controller, nullptr);
  EXPECT_EQ(::GetModuleHandleW(L"app.so"), nullptr);
  pumpFor(10);  // nothing queued for the module runs after its end
}

// The module reads the installed fonts itself: the engine only tells it when they changed, and
// keeps nothing of them, however often they change.
TEST_F(EngineTest, AChangeOfTheSystemsFontsIsPassedToTheModuleAndLeavesNothingBehind) {
  start();
  ASSERT_TRUE(pumpUntil([&] { return log.started; }));
  ReloadSystemFonts(engine);
  EXPECT_EQ(log.fontChanges, 1);
  const std::size_t mapped = committedBytes(MEM_MAPPED);
  const DWORD handles = handleCount();
  constexpr int kChanges = 100;
  for (int i = 0; i < kChanges; ++i) {
    ReloadSystemFonts(engine);
  }
  EXPECT_EQ(log.fontChanges, kChanges + 1);
  EXPECT_LE(committedBytes(MEM_MAPPED), mapped);
  EXPECT_LE(handleCount(), handles + 5);
}

TEST_F(EngineTest, AHiddenWindowDrawsNothingUntilItIsShownAgain) {
  start();
  ::ShowWindow(host.window, SW_SHOW);
  ASSERT_TRUE(pumpUntil([&] { return log.renders > 0; }));
  EXPECT_TRUE(log.visibility.empty());  // visible from the start

  // A large window's frame, whose pixels the view lets go of when hidden.
  constexpr int kWide = 1600, kHigh = 1000;
  const int shownRenders = log.renders;
  ::MoveWindow(view, 0, 0, kWide, kHigh, TRUE);
  ASSERT_TRUE(pumpUntil([&] { return log.renders > shownRenders; }));
  ::UpdateWindow(view);
  const std::size_t shownBytes = committedBytes(MEM_PRIVATE);

  ::ShowWindow(host.window, SW_HIDE);
  EXPECT_EQ(log.visibility, std::vector<bool>{false});
  EXPECT_GE(shownBytes - std::min(shownBytes, committedBytes(MEM_PRIVATE)),
            std::size_t{kWide} * kHigh * 4);
  const int renders = log.renders;
  ForceRedraw(host.controller);
  pumpFor(10);
  EXPECT_EQ(log.renders, renders);

  ::ShowWindow(host.window, SW_SHOW);
  EXPECT_EQ(log.visibility, (std::vector<bool>{false, true}));
  ASSERT_TRUE(pumpUntil([&] { return log.renders > renders; }));
  // The new frame reached the view.
  ::MoveWindow(view, 0, 0, 320, 200, TRUE);
  ::UpdateWindow(view);
  HDC dc = ::GetDC(view);
  EXPECT_EQ(::GetPixel(dc, 10, 10), RGB(0x2e, 0x7d, 0x32));
  ::ReleaseDC(view, dc);
}

TEST_F(EngineTest, WhatAGrowingViewUncoversBeforeItsNextFrameShowsTheBackground) {
  start();
  ::ShowWindow(host.window, SW_SHOW);
  ::MoveWindow(host.window, 0, 0, 600, 400, TRUE);
  ::MoveWindow(view, 0, 0, 320, 200, TRUE);
  ASSERT_TRUE(pumpUntil([&] { return log.renders > 0 && log.width == 320; }));
  pumpFor(5);
  // Painted at once, before the frame of the new size is drawn.
  ::MoveWindow(view, 0, 0, 400, 260, FALSE);
  ::InvalidateRect(view, nullptr, FALSE);
  ::UpdateWindow(view);
  HDC dc = ::GetDC(view);
  EXPECT_EQ(::GetPixel(dc, 10, 10), RGB(0x2e, 0x7d, 0x32));
  EXPECT_EQ(::GetPixel(dc, 360, 10), RGB(0xfa, 0xfa, 0xfa));
  EXPECT_EQ(::GetPixel(dc, 10, 240), RGB(0xfa, 0xfa, 0xfa));
  ::ReleaseDC(view, dc);
}

TEST_F(EngineTest, APressWhoseCaptureIsTakenAwayIsCancelled) {
  start();
  ASSERT_TRUE(pumpUntil([&] { return log.started; }));
  ::SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  ASSERT_EQ(::GetCapture(), view);
  ::SetCapture(host.window);  // a menu or another window takes the pointer
  ::ReleaseCapture();
  EXPECT_EQ(log.pointerKinds, (std::vector<int>{TALLOWIN_POINTER_DOWN, TALLOWIN_POINTER_CANCEL}));

  // A press released in the view is no cancellation.
  log.pointerKinds.clear();
  ::SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  ::SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(log.pointerKinds, (std::vector<int>{TALLOWIN_POINTER_DOWN, TALLOWIN_POINTER_UP}));
}

TEST_F(EngineTest, AHiddenWindowTracksThePointerNoLonger) {
  start();
  ::ShowWindow(host.window, SW_SHOW);
  ::MoveWindow(view, 0, 0, 320, 200, TRUE);
  ASSERT_TRUE(pumpUntil([&] { return log.started; }));
  // The pointer rests over the view, as when the user closes the window to the tray. The window
  // goes to the pointer, which stays where it is for the tests beside this one.
  POINT pointer{};
  ::GetCursorPos(&pointer);
  POINT viewAt{0, 0};
  ::ClientToScreen(view, &viewAt);
  RECT frame{};
  ::GetWindowRect(host.window, &frame);
  ::MoveWindow(host.window, frame.left + pointer.x - viewAt.x - 10,
               frame.top + pointer.y - viewAt.y - 10, 600, 400, TRUE);
  ::SendMessageW(view, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  const auto trackedLeave = [&] {
    TRACKMOUSEEVENT query{sizeof(query), TME_QUERY, nullptr, 0};
    return ::TrackMouseEvent(&query) && query.hwndTrack == view && (query.dwFlags & TME_LEAVE);
  };
  ASSERT_TRUE(trackedLeave());

  ::ShowWindow(host.window, SW_HIDE);
  EXPECT_FALSE(trackedLeave());
  // A move the system still sends the hidden window starts no tracking either.
  ::SendMessageW(view, WM_MOUSEMOVE, 0, MAKELPARAM(12, 12));
  EXPECT_FALSE(trackedLeave());
  EXPECT_EQ(log.pointerKinds, (std::vector<int>{TALLOWIN_POINTER_MOVE, TALLOWIN_POINTER_LEAVE}));
}

TEST(EngineStart, AModuleThatCannotBeLoadedGivesNull) {
  EXPECT_EQ(createEngine(L"data\\missing.so", "0"), nullptr);
  // A library that is not a module (no module exports).
  EXPECT_EQ(createEngine(L"C:\\windows\\system32\\version.dll", "0"), nullptr);
  EXPECT_EQ(CreateViewController(100, 100, nullptr), nullptr);
}

TEST(EngineStart, DpiForMonitorAnswersTheScreensDpi) {
  const HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  // One DPI for every monitor under Wine: the screen's.
  const HDC screen = ::GetDC(nullptr);
  const auto screenDpi = static_cast<unsigned>(::GetDeviceCaps(screen, LOGPIXELSX));
  ::ReleaseDC(nullptr, screen);
  EXPECT_EQ(DpiForMonitor(primary), screenDpi);
  EXPECT_EQ(DpiForMonitor(nullptr), screenDpi);
}

namespace {

// The client side of Wine's UI Automation, bound at run time: what a screen reader calls.
struct UiaClient {
  using Node = void*;
  HRESULT(WINAPI* nodeFromHandle)(HWND, Node*) = nullptr;
  HRESULT(WINAPI* getPropertyValue)(Node, int, VARIANT*) = nullptr;
  BOOL(WINAPI* nodeRelease)(Node) = nullptr;

  UiaClient() {
    library = ::LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    bind("UiaNodeFromHandle", nodeFromHandle);
    bind("UiaGetPropertyValue", getPropertyValue);
    bind("UiaNodeRelease", nodeRelease);
  }
  ~UiaClient() {
    if (library) {
      ::FreeLibrary(library);
    }
  }
  template <typename F>
  void bind(const char* name, F& into) {
    into = library ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(library, name)))
                   : nullptr;
  }
  HMODULE library = nullptr;
};

constexpr LPARAM kUiaRootObjectId = -25;
constexpr int kNameProperty = 30005;
constexpr int kControlTypeProperty = 30003;

}  // namespace

TEST_F(EngineTest, AModuleWithoutASemanticViewLeavesTheWindowToTheSystem) {
  start();
  ASSERT_TRUE(pumpUntil([&] { return log.renders > 0; }));
  EXPECT_EQ(::SendMessageW(view, WM_GETOBJECT, 0, kUiaRootObjectId), 0);
}

// COM on this thread, as the host has it: a single-threaded apartment.
struct Apartment {
  Apartment() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Apartment() { ::CoUninitialize(); }
};

TEST_F(EngineTest, AScreenReaderReadsTheModulesSemanticView) {
  const Apartment apartment;
  start(nullptr, L"data\\accessible.so");
  ASSERT_TRUE(pumpUntil([&] { return log.renders > 0; }));
  EXPECT_NE(::SendMessageW(view, WM_GETOBJECT, 0, kUiaRootObjectId), 0);

  UiaClient client;
  ASSERT_TRUE(client.nodeFromHandle && client.getPropertyValue && client.nodeRelease);
  // A client runs on a thread of its own; the window's thread answers it while it runs the loop.
  std::atomic<bool> done{false};
  HRESULT found = E_FAIL;
  std::wstring name;
  int controlType = 0;
  std::thread reader([&] {
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    UiaClient::Node node = nullptr;
    found = client.nodeFromHandle(view, &node);
    if (SUCCEEDED(found) && node) {
      VARIANT value;
      ::VariantInit(&value);
      if (SUCCEEDED(client.getPropertyValue(node, kNameProperty, &value)) && value.vt == VT_BSTR) {
        name = value.bstrVal;
      }
      ::VariantClear(&value);
      if (SUCCEEDED(client.getPropertyValue(node, kControlTypeProperty, &value)) &&
          value.vt == VT_I4) {
        controlType = value.lVal;
      }
      ::VariantClear(&value);
      client.nodeRelease(node);
    }
    ::CoUninitialize();
    done = true;
  });
  pumpUntil([&] { return done.load(); }, 1000);
  reader.join();
  EXPECT_EQ(found, S_OK);
  EXPECT_EQ(name, L"テスト画面");
  EXPECT_EQ(controlType, 50032);  // a window
  // The view goes while COM is still there, as in the host.
  pumpUntil([&] { return log.replies.size() >= 2; }, 200);
  DestroyViewController(std::exchange(host.controller, nullptr));
}

namespace {

// A program beside this test, started with `arguments`; what it prints is collected while it runs.
class ChildProgram {
 public:
  ChildProgram(const wchar_t* program, const std::wstring& arguments) {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + program;
    std::wstring commandLine = L"\"" + path + L"\" " + arguments;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE write = nullptr;
    if (!::CreatePipe(&read_, &write, &inherit, 0)) {
      return;
    }
    ::SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION started{};
    if (::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                         nullptr, nullptr, &startup, &started)) {
      process_ = started.hProcess;
      ::CloseHandle(started.hThread);
      reader_ = std::thread([this] {
        char buffer[512];
        DWORD got = 0;
        while (::ReadFile(read_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
          output_.append(buffer, got);
        }
      });
    }
    ::CloseHandle(write);
  }
  ~ChildProgram() {
    if (process_) {
      end();
      ::CloseHandle(process_);
    }
    if (reader_.joinable()) {
      reader_.join();
    }
    if (read_) {
      ::CloseHandle(read_);
    }
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  HANDLE process() const { return process_; }
  void end() {
    if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(process_, 99);
      ::WaitForSingleObject(process_, INFINITE);
    }
  }
  // Its exit code and everything it printed, once it has ended.
  DWORD exitCode() {
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(process_, &code);
    return code;
  }
  const std::string& output() {
    if (reader_.joinable()) {
      reader_.join();
    }
    return output_;
  }

 private:
  HANDLE process_ = nullptr;
  HANDLE read_ = nullptr;
  std::thread reader_;
  std::string output_;
};

// Ends the child and the whole test program with a failure when it is not called off in time: a
// window thread caught in a cycle with another thread never comes back to the test.
class HangGuard {
 public:
  HangGuard(const char* what, DWORD limitMilliseconds, ChildProgram& child)
      : cancel_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    guard_ = std::thread([this, what, limitMilliseconds, &child] {
      if (::WaitForSingleObject(cancel_, limitMilliseconds) == WAIT_TIMEOUT) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        std::fflush(stderr);
        child.end();
        ::TerminateProcess(::GetCurrentProcess(), 3);
      }
    });
  }
  ~HangGuard() {
    ::SetEvent(cancel_);
    guard_.join();
    ::CloseHandle(cancel_);
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  HANDLE cancel_;
  std::thread guard_;
};

}  // namespace

TEST_F(EngineTest, AClientInAnotherProcessWalksTheWholeTreeAndTheWindowGoesOn) {
  const Apartment apartment;
  start(nullptr, L"data\\accessible.so");
  ASSERT_TRUE(pumpUntil([&] { return log.renders > 0; }));
  char handle[32];
  std::snprintf(handle, sizeof handle, "%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(view)));
  ChildProgram client(L"uia_tree_walker.exe", std::wstring(handle, handle + std::strlen(handle)));
  ASSERT_NE(client.process(), nullptr);
  const HangGuard guard("the window's thread never came back from a client's walk", 60000, client);
  // The window's thread runs its loop meanwhile, as the program's does.
  const HANDLE ended = client.process();
  for (int i = 0; i < 3000 && ::WaitForSingleObject(ended, 0) == WAIT_TIMEOUT; ++i) {
    pumpFor(1);
    ::MsgWaitForMultipleObjects(1, &ended, FALSE, 10, QS_ALLINPUT);
  }
  client.end();  // a walk that did not finish within the bound fails below
  EXPECT_EQ(client.exitCode(), 0u) << client.output();
  EXPECT_EQ(client.output(),
            "0 50032 テスト画面\n"
            "1 50000 押す\n"
            "1 50008 一覧\n"
            "2 50007 a.txt\n"
            "2 50007 b.txt\n");

  // The window's thread still answers messages from other threads and draws frames.
  std::atomic<bool> answered{false};
  std::thread other([&] {
    DWORD_PTR result = 0;
    answered = ::SendMessageTimeoutW(view, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result) != 0;
  });
  pumpUntil([&] { return answered.load(); }, 1000);
  other.join();
  EXPECT_TRUE(answered);
  const int renders = log.renders;
  ForceRedraw(host.controller);
  EXPECT_TRUE(pumpUntil([&] { return log.renders > renders; }));
  pumpUntil([&] { return log.replies.size() >= 2; }, 200);
  DestroyViewController(std::exchange(host.controller, nullptr));
}
