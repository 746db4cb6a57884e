#include "host/restart_registration.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "support/import_patch.h"

namespace tallowin::host {
namespace {

struct RestartRequest {
  std::optional<std::wstring> command_line;  // none: no arguments at all
  DWORD flags = 0;
};
std::optional<RestartRequest> restart_request;
HRESULT restart_answer = S_OK;

HRESULT WINAPI RecordingRegisterApplicationRestart(PCWSTR command_line, DWORD flags) {
  restart_request = RestartRequest{
      command_line ? std::optional<std::wstring>(command_line) : std::nullopt, flags};
  return restart_answer;
}

TEST(RestartRegistration, AnUpgradeRestartsTheProgramPlainlyAndNothingElseDoes) {
  const testing::ImportPatch patch("kernel32.dll", "RegisterApplicationRestart",
                                   reinterpret_cast<void*>(&RecordingRegisterApplicationRestart));
  ASSERT_TRUE(patch.applied());
  restart_request.reset();
  restart_answer = S_OK;

  EXPECT_TRUE(RegisterForRestartAfterUpgrade());

  ASSERT_TRUE(restart_request.has_value());
  // An ordinary start: no argument that could change what the program does.
  EXPECT_TRUE(!restart_request->command_line || restart_request->command_line->empty());
  // Restarted after the Restart Manager ends it for an installer (RESTART_NO_PATCH is off), not
  // after a crash, a hang or a reboot.
  EXPECT_EQ(restart_request->flags & RESTART_NO_PATCH, 0u);
  EXPECT_EQ(restart_request->flags & (RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_REBOOT),
            DWORD{RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_REBOOT});

  restart_answer = E_INVALIDARG;
  EXPECT_FALSE(RegisterForRestartAfterUpgrade());
}

}  // namespace
}  // namespace tallowin::host
