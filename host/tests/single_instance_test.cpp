#include "host/single_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "host/user_identity.h"
#include "host/view_host_window.h"
#include "host/window_class_registration.h"
#include "support/child_process.h"
#include "test_engine_control.h"

namespace tallowin::host {
namespace {

using namespace std::chrono_literals;
using Result = InstanceClaim::HandOverResult;
using testing::BesideTestProgram;
using testing::RunChild;
using testing::ScopedEnvironmentVariable;
using testing::StartedChild;

// How long a later start looks for a window in tests that expect it to find one; only a bound on
// looking, never the point of a test.
constexpr auto kGenerousPatience = 20s;

// A program name of this test alone, so that tests never meet each other's claims.
std::wstring ProgramName() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  return L"TallowinTest." + std::wstring(name.begin(), name.end()) + L"." +
         std::to_wstring(::GetCurrentProcessId());
}

// A short name for the test host's runs of this test (the host reads at most 63 characters).
std::wstring TestHostInstance(const wchar_t* label) {
  return std::wstring(label) + L"." + std::to_wstring(::GetCurrentProcessId());
}

// A claim made on a thread of its own, as by another copy: the mutex is owned per thread, and the
// thread that claimed first would simply own it again.
template <class Work>
auto OnOtherThread(Work work) {
  std::optional<decltype(work())> result;
  std::thread([&] { result.emplace(work()); }).join();
  return std::move(*result);
}

void PumpMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

class InstanceClaimTest : public ::testing::Test {
 protected:
  void SetUp() override { TestEngineReset(); }

  // The running copy's main window, shown by its first frame and then hidden, as after Alt+F4.
  void OpenHiddenMainWindow(ViewHostWindow& window) {
    ASSERT_TRUE(window.Open(L"tallowin", {10, 10}, {300, 200}));
    ASSERT_TRUE(TestEngineDrawFrame());
    ::ShowWindow(window.own_window(), SW_HIDE);
  }

  Result HandOverFromAnotherCopy(std::chrono::milliseconds patience) {
    return OnOtherThread([&] {
      InstanceClaim later(program_);
      EXPECT_FALSE(later.is_first());
      return later.HandOver(patience);
    });
  }

  const std::wstring program_ = ProgramName();
};

TEST_F(InstanceClaimTest, OnlyTheFirstClaimRunsAndTheNameIsFreeAgainWhenItGoes) {
  {
    InstanceClaim first(program_);
    EXPECT_TRUE(first.is_first());
    EXPECT_FALSE(OnOtherThread([&] { return InstanceClaim(program_).is_first(); }));
    // Another program of the same user has a claim of its own.
    EXPECT_TRUE(OnOtherThread([&] { return InstanceClaim(program_ + L".other").is_first(); }));
  }
  EXPECT_TRUE(OnOtherThread([&] { return InstanceClaim(program_).is_first(); }));
}

TEST_F(InstanceClaimTest, ALaterStartBringsTheHiddenWindowBackInFront) {
  InstanceClaim first(program_);
  ViewHostWindow window(EngineProject(L"data"));
  OpenHiddenMainWindow(window);
  first.PublishMainWindow(window.own_window());
  // The request is the host's own: an engine component that took every such message changes
  // nothing.
  TestEngineHandleMessage(BringToFrontMessage(), 0);

  EXPECT_EQ(Result::kHandedOver, HandOverFromAnotherCopy(kGenerousPatience));
  PumpMessages();

  EXPECT_TRUE(::IsWindowVisible(window.own_window()));
  EXPECT_EQ(window.own_window(), ::GetForegroundWindow());
  // The engine's view has the keyboard.
  EXPECT_EQ(window.content_window(), ::GetFocus());
}

TEST_F(InstanceClaimTest, AMinimisedWindowComesBackRestored) {
  InstanceClaim first(program_);
  ViewHostWindow window(EngineProject(L"data"));
  OpenHiddenMainWindow(window);
  ::ShowWindow(window.own_window(), SW_SHOWMINIMIZED);
  first.PublishMainWindow(window.own_window());

  EXPECT_EQ(Result::kHandedOver, HandOverFromAnotherCopy(kGenerousPatience));
  PumpMessages();

  EXPECT_FALSE(::IsIconic(window.own_window()));
  EXPECT_TRUE(::IsWindowVisible(window.own_window()));
  EXPECT_EQ(window.own_window(), ::GetForegroundWindow());
}

TEST_F(InstanceClaimTest, ALaterStartWaitsForTheWindowOfACopyThatIsStillStarting) {
  InstanceClaim first(program_);
  ViewHostWindow window(EngineProject(L"data"));
  OpenHiddenMainWindow(window);

  std::optional<Result> result;
  std::thread later([&] {
    InstanceClaim claim(program_);
    result = claim.HandOver(kGenerousPatience);
  });
  // The later start is looking by now, or starts looking soon; either way it finds the window.
  std::this_thread::sleep_for(300ms);
  first.PublishMainWindow(window.own_window());
  later.join();
  PumpMessages();

  EXPECT_EQ(Result::kHandedOver, result);
  EXPECT_TRUE(::IsWindowVisible(window.own_window()));
}

TEST_F(InstanceClaimTest, BeforeTheFirstFrameTheWindowComesToTheFrontWithThatFrame) {
  InstanceClaim first(program_);
  ViewHostWindow window(EngineProject(L"data"));
  ASSERT_TRUE(window.Open(L"tallowin", {10, 10}, {300, 200}));
  first.PublishMainWindow(window.own_window());
  const HWND other = ::CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                       0, 100, 100, nullptr, nullptr, nullptr, nullptr);

  EXPECT_EQ(Result::kHandedOver, HandOverFromAnotherCopy(kGenerousPatience));
  PumpMessages();
  // Shown now, it would show a frame the engine has not drawn.
  EXPECT_FALSE(::IsWindowVisible(window.own_window()));

  ::SetForegroundWindow(other);
  ASSERT_TRUE(TestEngineDrawFrame());
  EXPECT_TRUE(::IsWindowVisible(window.own_window()));
  EXPECT_EQ(window.own_window(), ::GetForegroundWindow());
  ::DestroyWindow(other);
}

TEST_F(InstanceClaimTest, APublishedWindowThatIsNotTheHostsIsLeftAlone) {
  InstanceClaim first(program_);
  const HWND stranger = ::CreateWindowExW(0, L"STATIC", L"tallowin", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                          100, nullptr, nullptr, nullptr, nullptr);
  first.PublishMainWindow(stranger);

  EXPECT_EQ(Result::kNoWindow, HandOverFromAnotherCopy(300ms));
  PumpMessages();
  EXPECT_FALSE(::IsWindowVisible(stranger));
  ::DestroyWindow(stranger);
}

TEST_F(InstanceClaimTest, ACopyThatEndsWithoutLettingGoIsTakenOverByTheStartWaitingForIt) {
  // The running copy's thread ends while it holds the claim, as when the copy crashes.
  std::optional<InstanceClaim> ended;
  std::promise<void> claimed;
  std::promise<void> end;
  std::thread running([&] {
    ended.emplace(program_);
    EXPECT_TRUE(ended->is_first());
    claimed.set_value();
    end.get_future().wait();
  });
  claimed.get_future().wait();

  InstanceClaim later(program_);
  ASSERT_FALSE(later.is_first());
  std::thread ender([&] {
    std::this_thread::sleep_for(300ms);
    end.set_value();
  });
  EXPECT_EQ(Result::kBecameFirst, later.HandOver(kGenerousPatience));
  ender.join();
  running.join();
  EXPECT_TRUE(later.is_first());
  EXPECT_FALSE(OnOtherThread([&] { return InstanceClaim(program_).is_first(); }));

  // Dropping the ended copy's object afterwards takes nothing from the new running copy.
  ended.reset();
  EXPECT_FALSE(OnOtherThread([&] { return InstanceClaim(program_).is_first(); }));
}

TEST_F(InstanceClaimTest, AStartAfterACrashedCopyRunsAtOnce) {
  std::optional<InstanceClaim> crashed;
  std::thread([&] { crashed.emplace(program_); }).join();
  EXPECT_TRUE(InstanceClaim(program_).is_first());
}

TEST(UserIdentity, TheProcessTokenNamesTheCurrentUser) {
  const std::wstring sid = CurrentUserSid();
  EXPECT_TRUE(sid.starts_with(L"S-1-")) << std::string(sid.begin(), sid.end());
  EXPECT_EQ(sid, ProcessUserSid(::GetCurrentProcessId()));
  // Process ids are multiples of four: this one names no process.
  EXPECT_EQ(L"", ProcessUserSid(3));
}

// -- The program itself, built against the test engine ----------------------------------------

const std::wstring& HostProgram() {
  static const std::wstring path = BesideTestProgram(L"tallowin_test_host.exe");
  return path;
}

// The host's main window of that process, once it exists.
HWND MainWindowOf(DWORD process_id) {
  struct Search {
    DWORD process_id;
    HWND found;
  } search{process_id, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* search = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        wchar_t class_name[64] = {};
        ::GetClassNameW(window, class_name, 64);
        if (owner == search->process_id && std::wstring(class_name) == kWindowClassName) {
          search->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Polls `probe` until it holds; false when it never did within the bound (only how long to look).
template <class Probe>
bool Eventually(Probe probe) {
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (!probe()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(HostProgramCopies, ASecondStartShowsTheRunningCopyAndEndsWithZeroBeforeItsEngine) {
  const ScopedEnvironmentVariable instance(L"TALLOWIN_TEST_HOST_INSTANCE",
                                           TestHostInstance(L"handover").c_str());
  StartedChild first = [] {
    const ScopedEnvironmentVariable mode(L"TALLOWIN_TEST_ENGINE_MODE", L"stay-open");
    return StartedChild(HostProgram(), L"tallowin.exe");
  }();
  ASSERT_TRUE(first.started());
  HWND window = nullptr;
  ASSERT_TRUE(Eventually([&] {
    window = MainWindowOf(first.process_id());
    return window != nullptr && ::IsWindowVisible(window);
  }));
  ::ShowWindow(window, SW_HIDE);

  // Were it to start an engine of its own, the test engine would print its log at the end.
  const ScopedEnvironmentVariable mode(L"TALLOWIN_TEST_ENGINE_MODE", L"close-after-first-frame");
  const testing::ChildOutcome second = RunChild(HostProgram(), L"tallowin.exe");
  EXPECT_EQ(0u, second.exit_code);
  EXPECT_EQ("", second.standard_output);
  EXPECT_EQ("", second.standard_error);

  EXPECT_TRUE(Eventually([&] { return ::IsWindowVisible(window) != FALSE; }));
  EXPECT_EQ(window, MainWindowOf(first.process_id()));
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  const testing::ChildOutcome outcome = first.Wait();
  EXPECT_EQ(0u, outcome.exit_code);
  EXPECT_NE(std::string::npos, outcome.standard_output.find("CreateEngine"));
}

TEST(HostProgramCopies, ASecondStartEndsWithZeroAlsoWhenTheRunningCopyNeverShowsAWindow) {
  // This test process holds the test host's claim (named as the host names it) and publishes
  // nothing.
  const std::wstring chosen = TestHostInstance(L"no-window");
  InstanceClaim running(L"TallowinTestHost." + chosen);
  ASSERT_TRUE(running.is_first());

  const ScopedEnvironmentVariable instance(L"TALLOWIN_TEST_HOST_INSTANCE", chosen.c_str());
  const ScopedEnvironmentVariable mode(L"TALLOWIN_TEST_ENGINE_MODE", L"close-after-first-frame");
  const testing::ChildOutcome second = RunChild(HostProgram(), L"tallowin.exe");
  EXPECT_EQ(0u, second.exit_code);
  EXPECT_EQ("", second.standard_output);
}

TEST(HostProgramSession, TheEndOfTheSessionEndsTheProgramWithZero) {
  const ScopedEnvironmentVariable instance(L"TALLOWIN_TEST_HOST_INSTANCE",
                                           TestHostInstance(L"end-session").c_str());
  const ScopedEnvironmentVariable mode(L"TALLOWIN_TEST_ENGINE_MODE", L"stay-open");
  StartedChild program(HostProgram(), L"tallowin.exe");
  ASSERT_TRUE(program.started());
  HWND window = nullptr;
  ASSERT_TRUE(Eventually([&] {
    window = MainWindowOf(program.process_id());
    return window != nullptr;
  }));
  // Hidden in the tray, as the program spends most of its life.
  ::ShowWindow(window, SW_HIDE);
  EXPECT_EQ(TRUE, ::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP));
  // A session that goes on after all changes nothing.
  ::SendMessageW(window, WM_ENDSESSION, FALSE, ENDSESSION_CLOSEAPP);
  EXPECT_EQ(window, MainWindowOf(program.process_id()));
  ::SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
  // The program has ended its engine, and with it its saves, before the message returned: the
  // session may end the process from then on.
  EXPECT_FALSE(::IsWindow(window));
  const testing::ChildOutcome outcome = program.Wait();
  EXPECT_EQ(0u, outcome.exit_code);
  EXPECT_NE(std::string::npos, outcome.standard_output.find("DestroyViewController"));
}

}  // namespace
}  // namespace tallowin::host
