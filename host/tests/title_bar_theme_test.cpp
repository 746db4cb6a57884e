/*
 * Checks which dark-mode attribute a Win32Window puts on its title bar for each state of the
 * AppsUseLightTheme registry value. A recording function takes the place of DwmSetWindowAttribute
 * and appends its calls to a global list. Each test sets the registry value through the fixture's
 * guard, opens a window or sends it a message, and reads the outcome from the list with
 * DarkModeSetOn. The list must be cleared before each step whose calls are to be judged alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "host/library_loading.h"
#include "host/win32_window.h"
#include "support/registry_value_guard.h"

namespace tallowin::host {
namespace {

constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr DWORD kImmersiveDarkMode = 20;

struct AttributeCall {
  HWND window;
  DWORD attribute;
  BOOL value;
  DWORD size;
};

// Global, because the replacement is a plain function with no context argument to carry a fixture.
std::vector<AttributeCall> attribute_calls;

HRESULT WINAPI RecordingDwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value,
                                              DWORD size) {
  // The value is copied now, since the pointer need not stay valid after the call.
  attribute_calls.push_back({window, attribute, *static_cast<const BOOL*>(value), size});
  return S_OK;
}

class TitleBarThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    attribute_calls.clear();
    ReplaceDwmSetWindowAttributeForTests(&RecordingDwmSetWindowAttribute);
  }
  void TearDown() override { ReplaceDwmSetWindowAttributeForTests(nullptr); }

  // The dark-mode value set on window, or nothing when the title bar was left alone.
  static std::optional<BOOL> DarkModeSetOn(HWND window) {
    // Stays empty when no call was recorded; after several calls the last value counts.
    std::optional<BOOL> dark;
    for (const AttributeCall& call : attribute_calls) {
      EXPECT_EQ(window, call.window);
      EXPECT_EQ(kImmersiveDarkMode, call.attribute);
      EXPECT_EQ(sizeof(BOOL), call.size);
      dark = call.value;
    }
    return dark;
  }

  // As a member it is built before SetUp and destroyed after TearDown, so the registry value stays
  // reserved for the whole test.
  testing::RegistryDwordGuard apps_use_light_theme_{kPersonalizeKey, L"AppsUseLightTheme"};
};

TEST_F(TitleBarThemeTest, OpenFollowsTheAppsUseLightThemeValue) {
  struct Preference {
    std::optional<DWORD> apps_use_light_theme;
    std::optional<BOOL> dark;
  };
  // A value of 0 expects TRUE and 1 expects FALSE. A missing value expects no call at all, which
  // is not the same as a call with FALSE.
  const Preference cases[] = {{0, TRUE}, {1, FALSE}, {std::nullopt, std::nullopt}};
  for (const Preference& preference : cases) {
    if (preference.apps_use_light_theme) {
      apps_use_light_theme_.Set(*preference.apps_use_light_theme);
    } else {
      apps_use_light_theme_.Remove();
    }
    // Calls from the previous round carry another window's handle and would fail the check in
    // DarkModeSetOn.
    attribute_calls.clear();
    Win32Window window;
    ASSERT_TRUE(window.Open(L"theme", {10, 10}, {300, 200}));
    // The 99 in the failure message marks the round with the value removed.
    EXPECT_EQ(preference.dark, DarkModeSetOn(window.own_window()))
        << "AppsUseLightTheme " << preference.apps_use_light_theme.value_or(99);
  }
}

TEST_F(TitleBarThemeTest, ColorizationChangeReadsThePreferenceAgain) {
  apps_use_light_theme_.Set(1);
  Win32Window window;
  ASSERT_TRUE(window.Open(L"theme", {10, 10}, {300, 200}));
  ASSERT_EQ(std::optional<BOOL>(FALSE), DarkModeSetOn(window.own_window()));

  apps_use_light_theme_.Set(0);
  // Drops the call made by Open, so that the TRUE below can only come from the message.
  attribute_calls.clear();
  EXPECT_EQ(0, ::SendMessageW(window.own_window(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0));
  EXPECT_EQ(std::optional<BOOL>(TRUE), DarkModeSetOn(window.own_window()));

  apps_use_light_theme_.Remove();
  attribute_calls.clear();
  ::SendMessageW(window.own_window(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
  EXPECT_EQ(std::nullopt, DarkModeSetOn(window.own_window()));
}

TEST_F(TitleBarThemeTest, SwitchingTheAppModeReadsThePreferenceAgain) {
  apps_use_light_theme_.Set(1);
  Win32Window window;
  ASSERT_TRUE(window.Open(L"theme", {10, 10}, {300, 200}));
  // The registry now disagrees with what Open applied, so a window that read it again too early
  // would show up as a recorded TRUE.
  apps_use_light_theme_.Set(0);

  // Other setting changes leave the title bar alone.
  for (const wchar_t* area : {L"intl", L"Environment"}) {
    attribute_calls.clear();
    ::SendMessageW(window.own_window(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area));
    EXPECT_EQ(std::nullopt, DarkModeSetOn(window.own_window())) << area;
  }
  // The message can also come without an area name, so a null lParam must be accepted and ignored.
  attribute_calls.clear();
  ::SendMessageW(window.own_window(), WM_SETTINGCHANGE, 0, 0);
  EXPECT_EQ(std::nullopt, DarkModeSetOn(window.own_window()));

  attribute_calls.clear();
  ::SendMessageW(window.own_window(), WM_SETTINGCHANGE, 0,
                 reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  EXPECT_EQ(std::optional<BOOL>(TRUE), DarkModeSetOn(window.own_window()));
}

}  // namespace
}  // namespace tallowin::host
