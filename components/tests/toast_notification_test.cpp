// Toast notifications against a stand-in platform registered as Windows' runtime classes, and the
// fall-back to balloons where those classes are missing.
#include <gtest/gtest.h>
#include <objbase.h>
#include <propkey.h>
#include <propsys.h>
#include <shobjidl.h>
#include <windows.h>

#include <array>
#include <filesystem>
#include <string>

#include "fake_toast_platform/fake_toast_platform.h"
#include "notification/app_identity.h"
#include "notification/toast_api.h"
#include "notification/toast_xml.h"
#include "shared/shell_icon.h"
#include "support/fake_engine_session.h"
#include "tallowin/components.h"

namespace tallowin::components {
namespace {

using testing::Event;
using testing::FakeEngineSession;
using testing::Reply;
using testing::ShellHasIcon;

constexpr char kAppName[] = "\u30f4\u30a7\u30eb\u30ab\u30ce";  // ヴェルカノ
constexpr wchar_t kAppNameWide[] = L"\u30f4\u30a7\u30eb\u30ab\u30ce";

nlohmann::json SetupRequest(const char* policy = "requireCreate") {
  return {{"appName", kAppName}, {"shortcutPolicy", policy}};
}

nlohmann::json Notification(const std::string& id, const std::string& body = "report.xlsx",
                            bool silent = false) {
  return {{"id", id}, {"title", "title " + id}, {"body", body}, {"silent", silent}};
}

std::wstring RuntimeClassKey(const wchar_t* name) {
  return std::wstring(L"Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\") + name;
}

const wchar_t* const kRuntimeClasses[] = {toast_api::kToastManagerClass,
                                          toast_api::kToastNotificationClass,
                                          toast_api::kXmlDocumentClass};

void UnregisterRuntimeClasses() {
  for (const wchar_t* name : kRuntimeClasses) {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, RuntimeClassKey(name).c_str());
  }
}

// The stand-in platform beside this test program, registered as the three runtime classes.
void RegisterRuntimeClasses() {
  const std::wstring dll =
      (std::filesystem::path(ExecutablePath()).parent_path() / "fake_toast_platform.dll").wstring();
  for (const wchar_t* name : kRuntimeClasses) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, RuntimeClassKey(name).c_str(), 0,
                                               nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
    ::RegSetValueExW(key, L"DllPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                     static_cast<DWORD>((dll.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
  }
}

std::wstring ActivatorKey() {
  std::array<wchar_t, 40> clsid{};
  ::StringFromGUID2(kToastActivatorClsid, clsid.data(), static_cast<int>(clsid.size()));
  return std::wstring(L"Software\\Classes\\CLSID\\") + clsid.data();
}

std::wstring ShortcutPath() {
  return StartMenuShortcutPath(kAppNameWide).value_or(L"");
}

// Whether this system's shell stores a shortcut's properties in its file: Windows' does, Wine's
// keeps them only in memory. Found with a scratch shortcut written through the shell.
bool ShellKeepsShortcutProperties() {
  const std::wstring probe =
      (std::filesystem::temp_directory_path() / "property-probe.lnk").wstring();
  IShellLinkW* link = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
    return false;
  }
  link->SetPath(L"C:\\windows\\notepad.exe");
  IPropertyStore* store = nullptr;
  IPersistFile* file = nullptr;
  PROPVARIANT value{};
  value.vt = VT_LPWSTR;
  value.pwszVal = const_cast<wchar_t*>(L"Probe.Probe");
  const bool saved =
      SUCCEEDED(link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store))) &&
      SUCCEEDED(store->SetValue(PKEY_AppUserModel_ID, value)) && SUCCEEDED(store->Commit()) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Save(probe.c_str(), TRUE));
  if (store != nullptr) {
    store->Release();
  }
  if (file != nullptr) {
    file->Release();
  }
  link->Release();
  const bool kept = saved && ReadShortcut(probe).value_or(ShortcutFacts{}).app_id == L"Probe.Probe";
  std::filesystem::remove(probe);
  return kept;
}

std::wstring ShownXml(int index) {
  std::array<wchar_t, 4096> xml{};
  return FakeToastXml(index, xml.data(), static_cast<int>(xml.size())) ? xml.data() : L"";
}

std::wstring ShownAppId(int index) {
  std::array<wchar_t, 256> id{};
  return FakeToastAppId(index, id.data(), static_cast<int>(id.size())) ? id.data() : L"";
}

class ToastNotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    FakeToastReset();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, ActivatorKey().c_str());
    std::filesystem::remove(ShortcutPath());
    RegisterRuntimeClasses();
  }

  void TearDown() override {
    engine_.End();
    ::DestroyWindow(window_);
    UnregisterRuntimeClasses();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, ActivatorKey().c_str());
    std::filesystem::remove(ShortcutPath());
    FakeToastReset();
    ::CoUninitialize();
  }

  Reply Show(const nlohmann::json& notification) {
    return engine_.Request(notification_, "show", notification);
  }

  FakeEngineSession engine_;
  HWND window_ = ::FakeEngineOpenMainWindow();
  RegistrarHandle notification_ =
      engine_.Register(TALLOWIN_NOTIFICATION_COMPONENT_NAME, &::RegisterNotificationComponent);
};

TEST_F(ToastNotificationTest, AToastCarriesTheTextsTheIdentityAndTheSoundAsXml) {
  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", SetupRequest()));
  const std::string body =
      "R&D <draft> \"v2\" 'final'.xlsx\n\u66f4\u65b0\u65e5\u6642: 2024/05/01 09:30:15\n"
      "\u65b0\u3057\u3044\u9023\u7d61\u4e8b\u9805\u3092\u78ba\u8a8d\u3057\u3066\u304f\u3060"
      "\u3055\u3044\u3002";
  ASSERT_EQ(Reply::Success(nullptr), Show(Notification("n&1", body, true)));
  ASSERT_EQ(Reply::Success(nullptr), Show(Notification("n2", "a", false)));

  ASSERT_EQ(2, FakeToastCount());
  EXPECT_EQ(
      L"<toast launch=\"n&amp;1\"><visual><binding template=\"ToastGeneric\">"
      L"<text>title n&amp;1</text>"
      L"<text>R&amp;D &lt;draft&gt; &quot;v2&quot; &apos;final&apos;.xlsx&#10;"
      L"\u66f4\u65b0\u65e5\u6642: 2024/05/01 09:30:15&#10;"
      L"\u65b0\u3057\u3044\u9023\u7d61\u4e8b\u9805\u3092\u78ba\u8a8d\u3057\u3066\u304f\u3060"
      L"\u3055\u3044\u3002</text>"
      L"</binding></visual><audio silent=\"true\"/></toast>",
      ShownXml(0));
  EXPECT_NE(std::wstring::npos, ShownXml(1).find(L"<audio silent=\"false\"/>"));
  // Both under the program's identity, which the process carries too.
  EXPECT_EQ(kAppUserModelId, ShownAppId(0));
  EXPECT_EQ(kAppUserModelId, ShownAppId(1));
  // Wine keeps no process identity (the call is a stub there); Windows answers with it.
  PWSTR process_id = nullptr;
  if (SUCCEEDED(::GetCurrentProcessExplicitAppUserModelID(&process_id))) {
    EXPECT_STREQ(kAppUserModelId, process_id);
  }
  ::CoTaskMemFree(process_id);
}

TEST_F(ToastNotificationTest, EachClickReportsItsOwnToastInEitherOrderAndFromTheActivator) {
  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", SetupRequest()));
  ASSERT_EQ(Reply::Success(nullptr), Show(Notification("first")));
  ASSERT_EQ(Reply::Success(nullptr), Show(Notification("second")));
  ASSERT_EQ(Reply::Success(nullptr), Show(Notification("test")));

  // On the toasts, from the platform's threads.
  ASSERT_TRUE(FakeToastClick(1));
  ASSERT_TRUE(FakeToastClick(0));
  ASSERT_TRUE(FakeToastClick(2));

  // From the notification centre, through the class registered for the program.
  IClassFactory* factory = nullptr;
  ASSERT_TRUE(SUCCEEDED(::CoGetClassObject(kToastActivatorClsid, CLSCTX_LOCAL_SERVER, nullptr,
                                           IID_IClassFactory, reinterpret_cast<void**>(&factory))));
  toast_api::INotificationActivationCallback* callback = nullptr;
  ASSERT_TRUE(SUCCEEDED(factory->CreateInstance(nullptr, kIidNotificationActivationCallback,
                                                reinterpret_cast<void**>(&callback))));
  factory->Release();
  for (const wchar_t* launch : {L"second", L"someone else's", L"first"}) {
    EXPECT_EQ(S_OK, callback->Activate(kAppUserModelId, launch, nullptr, 0));
  }
  callback->Release();
  testing::PumpMessages();

  const std::vector<Event> expected = {
      {"notification", "click", {{"id", "second"}}}, {"notification", "click", {{"id", "first"}}},
      {"notification", "click", {{"id", "test"}}},   {"notification", "click", {{"id", "second"}}},
      {"notification", "click", {{"id", "first"}}},
  };
  EXPECT_EQ(expected, engine_.Events());
}

TEST_F(ToastNotificationTest, AToastThePlatformRefusesOrReportsFailedFailsItsShow) {
  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", SetupRequest()));
  FakeToastFailNextShow(E_ACCESSDENIED, false);
  EXPECT_EQ(Reply::Error("refused"), Show(Notification("refused")));
  FakeToastFailNextShow(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), true);
  EXPECT_EQ(Reply::Error("refused"), Show(Notification("failed")));
  EXPECT_EQ(Reply::Success(nullptr), Show(Notification("shown")));
  EXPECT_EQ(1, FakeToastCount());
}

TEST_F(ToastNotificationTest, TheEndClearsTheNotificationCentreAndLateClicksReachNobody) {
  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", SetupRequest()));
  ASSERT_EQ(Reply::Success(nullptr), Show(Notification("a")));
  EXPECT_EQ(0, FakeToastClearCount());

  engine_.End();

  EXPECT_EQ(1, FakeToastClearCount());
  std::array<wchar_t, 256> cleared{};
  ASSERT_TRUE(FakeToastClearedAppId(cleared.data(), static_cast<int>(cleared.size())));
  EXPECT_STREQ(kAppUserModelId, cleared.data());
  ASSERT_TRUE(FakeToastClick(0));
  EXPECT_EQ(std::vector<Event>{}, engine_.Events());
  // The activator went with it.
  IClassFactory* factory = nullptr;
  EXPECT_FALSE(
      SUCCEEDED(::CoGetClassObject(kToastActivatorClsid, CLSCTX_LOCAL_SERVER, nullptr,
                                   IID_IClassFactory, reinterpret_cast<void**>(&factory))));
}

TEST_F(ToastNotificationTest, SetUpMakesOrRepairsTheShortcutAndRegistersTheActivator) {
  const std::wstring exe = ExecutablePath();
  // A shortcut of that name pointing elsewhere, as an older copy of the program may have left.
  ASSERT_TRUE(EnsureShortcut(ShortcutPath(), L"C:\\windows\\notepad.exe"));
  ASSERT_EQ(L"C:\\windows\\notepad.exe", ReadShortcut(ShortcutPath()).value().target);

  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", SetupRequest()));

  const std::optional<ShortcutFacts> facts = ReadShortcut(ShortcutPath());
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(exe, facts->target);
  // Wine's shell writes no property store into a shortcut, so there the two properties cannot be
  // read back; Windows' shell keeps them.
  if (ShellKeepsShortcutProperties()) {
    EXPECT_EQ(kAppUserModelId, facts->app_id);
    ASSERT_TRUE(facts->activator.has_value());
    EXPECT_TRUE(IsEqualCLSID(kToastActivatorClsid, *facts->activator));
  }

  std::array<wchar_t, 1024> server{};
  DWORD size = static_cast<DWORD>(server.size() * sizeof(wchar_t));
  ASSERT_EQ(ERROR_SUCCESS,
            ::RegGetValueW(HKEY_CURRENT_USER, (ActivatorKey() + L"\\LocalServer32").c_str(),
                           nullptr, RRF_RT_REG_SZ, nullptr, server.data(), &size));
  EXPECT_EQ(L"\"" + exe + L"\"", std::wstring(server.data()));
}

TEST_F(ToastNotificationTest, WithoutTheRuntimeClassesNotificationsAreBalloons) {
  UnregisterRuntimeClasses();
  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", SetupRequest()));
  ASSERT_EQ(Reply::Success(nullptr), Show(Notification("a")));

  EXPECT_TRUE(ShellHasIcon(window_));
  EXPECT_EQ(0, FakeToastCount());
  // Nothing of the toasts' set-up was left behind.
  EXPECT_FALSE(std::filesystem::exists(ShortcutPath()));
  HKEY key = nullptr;
  EXPECT_NE(ERROR_SUCCESS,
            ::RegOpenKeyExW(HKEY_CURRENT_USER, ActivatorKey().c_str(), 0, KEY_READ, &key));
}

TEST(ToastXmlTest, TextsAreEscapedForElementsAndAttributes) {
  const struct {
    std::wstring text;
    std::wstring escaped;
  } cases[] = {
      {L"plain \u8b70\u4e8b\u9332.txt", L"plain \u8b70\u4e8b\u9332.txt"},
      {L"a&b<c>d\"e'f", L"a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {L"line\nbreak\ttab\rreturn", L"line&#10;break&#9;tab&#13;return"},
      // Characters XML cannot hold, a lone surrogate among them; a pair stays whole.
      {std::wstring(L"x\x01y\xd800z\xfffe"), L"x\xfffdy\xfffdz\xfffd"},
      {L"\U0001F600", L"\U0001F600"},
  };
  for (const auto& text : cases) {
    EXPECT_EQ(text.escaped, EscapeXml(text.text));
  }
}

TEST(ShortcutNameTest, OnlyAFileNameWithoutFoldersOrDevicesNamesTheShortcut) {
  for (const wchar_t* name : {L"\u30f4\u30a7\u30eb\u30ab\u30ce", L"Tallowin", L"a.b"}) {
    EXPECT_TRUE(IsShortcutName(name)) << name;
  }
  for (const wchar_t* name : {L"", L"..", L"a\\b", L"..\\..\\Startup\\x", L"c:x", L"a/b", L"a?",
                              L"NUL", L"com1.txt", L"trailing.", L" lead"}) {
    EXPECT_FALSE(IsShortcutName(name)) << name;
  }
}

}  // namespace
}  // namespace tallowin::components
