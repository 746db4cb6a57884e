// The notification and tray components together, sharing the program's one icon.
#include <gtest/gtest.h>
#include <windows.h>
// windows.h first: shellapi.h builds on it.
#include <shellapi.h>

#include <filesystem>
#include <string>

#include "shared/shell_icon.h"
#include "support/fake_engine_session.h"
#include "support/icon_file.h"
#include "tallowin/components.h"
#include "tray/icon_path.h"

namespace tallowin::components {
namespace {

using testing::Event;
using testing::FakeEngineSession;
using testing::Reply;
using testing::ShellHasIcon;

const nlohmann::json kSetup = {{"appName", "Tallowin"}, {"shortcutPolicy", "requireCreate"}};
const nlohmann::json kNotification = {
    {"id", "n1"}, {"title", "t"}, {"body", "b"}, {"silent", true}};
const nlohmann::json kMenu = {
    {"entries", {{{"id", 1}, {"type", "normal"}, {"label", "a"}, {"disabled", false}}}}};

// Registers both components with one engine and one main window, so that they meet on the same
// icon. A failed ASSERT in the helpers below leaves only the helper; the test that called it runs
// on.
class SharedIconTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The components are cleaned up while their window still exists. The destructor of engine_
    // ends the engine a second time, so ending it must bear being repeated.
    engine_.End();
    // IconGoesWithTheMainWindow has already destroyed the window by now.
    if (::IsWindow(window_)) {
      ::DestroyWindow(window_);
    }
  }

  void ShowNotification() {
    ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", kSetup));
    ASSERT_EQ(Reply::Success(nullptr), engine_.Request(notification_, "show", kNotification));
  }

  void SetTrayIcon() {
    // The process id keeps test programs that run at once out of each other's folder: process 4120
    // uses data\shared-assets-4120.
    const std::wstring asset_name = L"shared-assets-" + std::to_wstring(::GetCurrentProcessId());
    // Removed when this function returns, so the icon has to be read from its file while setIcon
    // is being answered.
    const testing::TemporaryFolder assets(std::filesystem::path(ExecutableFolder()) / "data" /
                                          asset_name);
    testing::WriteIconFile(assets.path() / "icon.ico");
    ::FakeEngineSetAssetFolder((L"data\\" + asset_name).c_str());
    ASSERT_EQ(Reply::Success(nullptr), engine_.Request(tray_, "setIcon", {{"path", "icon.ico"}}));
  }

  void SetTrayMenu() {
    ASSERT_EQ(Reply::Success(nullptr), engine_.Request(tray_, "setContextMenu", kMenu));
  }

  // Members are initialised in this order: the engine has to be started before the window is
  // opened and the components register.
  FakeEngineSession engine_;
  HWND window_ = ::FakeEngineOpenMainWindow();
  RegistrarHandle notification_ =
      engine_.Register(TALLOWIN_NOTIFICATION_COMPONENT_NAME, &::RegisterNotificationComponent);
  RegistrarHandle tray_ = engine_.Register(TALLOWIN_TRAY_COMPONENT_NAME, &::RegisterTrayComponent);
};

TEST_F(SharedIconTest, EachComponentTakesItsOwnIconEventsOnly) {
  SetTrayIcon();
  ShowNotification();

  // The low word carries the mouse or balloon event, the high word the icon's id. SendMessageW
  // returns once the window has handled the message, so the events are expected in the order sent.
  for (const UINT event : {UINT{WM_LBUTTONDOWN}, UINT{NIN_BALLOONUSERCLICK}, UINT{WM_RBUTTONUP}}) {
    ::SendMessageW(window_, kShellIconMessage, 0, MAKELPARAM(event, kShellIconId));
  }

  const std::vector<Event> expected = {
      {"tray", "mouseDown", {{"button", "left"}}},
      {"notification", "click", {{"id", "n1"}}},
      {"tray", "mouseUp", {{"button", "right"}}},
  };
  EXPECT_EQ(expected, engine_.Events());
}

enum class PutUpBy { kTrayIconThenNotification, kNotification, kTrayMenu };

class SharedIconRestartTest : public SharedIconTest,
                              public ::testing::WithParamInterface<PutUpBy> {};

TEST_P(SharedIconRestartTest, IconComesBackWhenExplorerRestarts) {
  switch (GetParam()) {
    case PutUpBy::kTrayIconThenNotification:
      SetTrayIcon();
      ShowNotification();
      break;
    case PutUpBy::kNotification:
      ShowNotification();
      break;
    // A menu alone, without setIcon, is expected to put the icon up.
    case PutUpBy::kTrayMenu:
      SetTrayMenu();
      break;
  }
  ASSERT_TRUE(ShellHasIcon(window_));
  NOTIFYICONDATAW data = ShellIconData(window_);
  ::Shell_NotifyIconW(NIM_DELETE, &data);  // lost with the old Explorer
  // Without this check the test would pass even if the icon had never gone.
  ASSERT_FALSE(ShellHasIcon(window_));

  ::SendMessageW(window_, TaskbarCreatedMessage(), 0, 0);

  EXPECT_TRUE(ShellHasIcon(window_));
}

std::string PutUpName(const ::testing::TestParamInfo<PutUpBy>& info) {
  // Indexed by the enum's value, so the order must match PutUpBy: kTrayMenu is 2 and gives
  // TrayMenu.
  static const char* const kNames[] = {"TrayIconThenNotification", "Notification", "TrayMenu"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(PutUp, SharedIconRestartTest,
                         ::testing::Values(PutUpBy::kTrayIconThenNotification,
                                           PutUpBy::kNotification, PutUpBy::kTrayMenu),
                         PutUpName);

TEST_F(SharedIconTest, IconGoesWithTheMainWindow) {
  SetTrayIcon();
  ShowNotification();
  // An icon that never appeared would pass the last check too.
  ASSERT_TRUE(ShellHasIcon(window_));
  const HWND destroyed = window_;

  ::DestroyWindow(window_);

  EXPECT_FALSE(ShellHasIcon(destroyed));
}

}  // namespace
}  // namespace tallowin::components
