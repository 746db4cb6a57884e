// The host program end to end, built against the test engine and run as a child process.

#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"

namespace tallowin::host {
namespace {

using testing::BesideTestProgram;
using testing::RunChild;
using testing::ScopedEnvironmentVariable;

// Built on the first call and kept, so the reference stays valid for the whole run.
const std::wstring& HostProgram() {
  static const std::wstring path = BesideTestProgram(L"tallowin_test_host.exe");
  return path;
}

// Lets the expected texts end their lines in a plain \n even where the child wrote \r\n.
std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST(HostProgram, FailingViewControllerEndsWithExitCodeOneAndOneLineOnStandardError) {
  // Set before RunChild, since the mode reaches the child through its environment.
  const ScopedEnvironmentVariable mode(L"TALLOWIN_TEST_ENGINE_MODE", L"fail-view-controller");
  const testing::ChildOutcome outcome = RunChild(HostProgram(), L"tallowin.exe");
  EXPECT_EQ(1u, outcome.exit_code);
  EXPECT_EQ("Failed to create view controller.\n", WithoutCarriageReturns(outcome.standard_error));
}

TEST(HostProgram, ShowsTheWindowAtTheFirstFrameAndEndsWithZeroWhenItCloses) {
  const ScopedEnvironmentVariable mode(L"TALLOWIN_TEST_ENGINE_MODE", L"close-after-first-frame");
  const testing::ChildOutcome outcome =
      RunChild(HostProgram(), L"tallowin.exe first \"second argument\"");
  EXPECT_EQ(0u, outcome.exit_code);
  EXPECT_EQ("", outcome.standard_error);
  const std::string log = WithoutCarriageReturns(outcome.standard_output);
  // The program name is gone and the quotes have kept the second argument whole: first "second
  // argument" is logged as [first],[second argument].
  EXPECT_NE(std::string::npos,
            log.find("CreateEngine assets=data\\assets icu=data\\icudtl.dat module=data\\app.so "
                     "entry=[] arguments=[first],[second argument] options=0,0\n"))
      << log;
  // Shown by the callable the first frame ran (ShowNormal's own messages come in between).
  const std::size_t frame = log.find("FrameDrawn MainWindowVisible 0\n");
  // Fatal, because the next search starts at this position: an AfterFrame line counts only when it
  // follows the frame, at which the window was still hidden.
  ASSERT_NE(std::string::npos, frame) << log;
  EXPECT_NE(std::string::npos, log.find("AfterFrame MainWindowVisible 1\n", frame)) << log;
  EXPECT_NE(std::string::npos, log.find("HandleTopLevelMessage 0x0010\n")) << log;  // WM_CLOSE
  // ends_with rather than find: nothing may be logged after the view controller is destroyed.
  EXPECT_TRUE(log.ends_with("DestroyViewController\n")) << log;
}

}  // namespace
}  // namespace tallowin::host
