// Toast notifications against a stand-in platform registered as Windows' runtime classes, and the
// fall-back to balloons where those classes are missing.
#include <gtest/gtest.h>
#include <objbase.h>
#include <propkey.h>
#include <propsys.h>
#include <psapi.h>
#include <shobjidl.h>
#include <windows.h>
#include <winternl.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

bool ActivatorClassRegistered() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, (ActivatorKey() + L"\\LocalServer32").c_str(), 0, KEY_READ,
                      &key) != ERROR_SUCCESS) {
    return false;
  }
  ::RegCloseKey(key);
  return true;
}

// Clicks in the notification centre as Windows reports them: through the class registered for
// the program, with the clicked toast's launch argument.
void ClickInNotificationCentre(const wchar_t* launch_argument) {
  IClassFactory* factory = nullptr;
  ASSERT_TRUE(SUCCEEDED(::CoGetClassObject(kToastActivatorClsid, CLSCTX_LOCAL_SERVER, nullptr,
                                           IID_IClassFactory, reinterpret_cast<void**>(&factory))));
  toast_api::INotificationActivationCallback* callback = nullptr;
  ASSERT_TRUE(SUCCEEDED(factory->CreateInstance(nullptr, kIidNotificationActivationCallback,
                                                reinterpret_cast<void**>(&callback))));
  factory->Release();
  EXPECT_EQ(S_OK, callback->Activate(kAppUserModelId, launch_argument, nullptr, 0));
  callback->Release();
}

// What the process writes to the debug output, read as a debug monitor does (DebugView): through
// the shared buffer that OutputDebugString fills when no debugger is attached.
class DebugOutputMonitor {
 public:
  DebugOutputMonitor()
      : mapping_(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSize,
                                      L"DBWIN_BUFFER")),
        buffer_ready_(::CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY")),
        data_ready_(::CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY")),
        stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        view_(static_cast<const char*>(::MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, kSize))),
        thread_([this] { Listen(); }) {}

  ~DebugOutputMonitor() {
    ::SetEvent(stop_);
    thread_.join();
    ::UnmapViewOfFile(view_);
    for (HANDLE handle : {mapping_, buffer_ready_, data_ready_, stop_}) {
      ::CloseHandle(handle);
    }
  }

  // The lines this process wrote so far, without their line ends.
  std::vector<std::string> Lines() {
    // OutputDebugString takes the buffer only once the monitor has read the text before.
    ::OutputDebugStringA(kSync);
    const std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  static constexpr DWORD kSize = 4096;
  static constexpr char kSync[] = "debug-output-monitor-sync";

  void Listen() {
    for (;;) {
      ::SetEvent(buffer_ready_);
      const HANDLE events[] = {data_ready_, stop_};
      if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
        return;
      }
      DWORD process = 0;
      std::memcpy(&process, view_, sizeof process);
      std::string text(view_ + sizeof process, strnlen(view_ + sizeof process, kSize - 5));
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
      }
      if (process == ::GetCurrentProcessId() && text != kSync) {
        const std::lock_guard lock(mutex_);
        lines_.push_back(text);
      }
    }
  }

  HANDLE mapping_;
  HANDLE buffer_ready_;
  HANDLE data_ready_;
  HANDLE stop_;
  const char* view_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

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
  const int cleared_before = FakeToastClearCount();

  engine_.End();

  EXPECT_EQ(cleared_before + 1, FakeToastClearCount());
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

TEST_F(ToastNotificationTest, SetUpRemovesWhatAnEarlierRunLeftAndItsClicksOpenNothing) {
  // A run that ended without its end (killed, crashed) left its toasts in the notification centre.
  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", SetupRequest()));

  EXPECT_EQ(1, FakeToastClearCount());
  std::array<wchar_t, 256> cleared{};
  ASSERT_TRUE(FakeToastClearedAppId(cleared.data(), static_cast<int>(cleared.size())));
  EXPECT_STREQ(kAppUserModelId, cleared.data());

  ASSERT_EQ(Reply::Success(nullptr), Show(Notification("n2.b-1")));
  // A click that reaches this run from one of those toasts, or any launch argument this run did
  // not give a toast (a path above all), reports nothing.
  for (const wchar_t* launch : {L"n1.a-1", L"C:\\Share\\report.xlsx", L"", L"n2.b-1 "}) {
    ClickInNotificationCentre(launch);
  }
  testing::PumpMessages();
  EXPECT_EQ(std::vector<Event>{}, engine_.Events());
  ClickInNotificationCentre(L"n2.b-1");
  testing::PumpMessages();
  EXPECT_EQ(std::vector<Event>{Event({"notification", "click", {{"id", "n2.b-1"}}})},
            engine_.Events());
}

TEST_F(ToastNotificationTest, TheShortcutAndTheActivatorAreInPlaceBeforeTheNotifierIsMade) {
  // Windows settles a notifier's identity when it is made, from the Start-menu shortcut.
  struct Seen {
    int notifiers = 0;
    bool shortcut = false;
    bool activator = false;
  } seen;
  FakeToastOnNotifierMade(
      [](void* context) {
        auto& seen = *static_cast<Seen*>(context);
        ++seen.notifiers;
        seen.shortcut = std::filesystem::exists(ShortcutPath());
        seen.activator = ActivatorClassRegistered();
      },
      &seen);

  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", SetupRequest()));

  EXPECT_EQ(1, seen.notifiers);
  EXPECT_TRUE(seen.shortcut);
  EXPECT_TRUE(seen.activator);
}

TEST_F(ToastNotificationTest, ANotificationWindowsWillNotShowFailsAndTheDebugOutputSaysSoOnce) {
  const struct {
    int setting;
    const char* says;
  } cases[] = {
      {toast_api::kNotificationSettingDisabledForApplication, "turned them off for this program"},
      {toast_api::kNotificationSettingDisabledForUser, "turned off all notifications"},
      {toast_api::kNotificationSettingDisabledByGroupPolicy, "group policy"},
      {toast_api::kNotificationSettingDisabledByManifest, "manifest"},
  };
  DebugOutputMonitor debug_output;
  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", SetupRequest()));
  for (const auto& off : cases) {
    SCOPED_TRACE(off.says);
    FakeToastSetSetting(off.setting);
    const int shown = FakeToastCount();
    const std::size_t lines = debug_output.Lines().size();

    EXPECT_EQ(Reply::Error("disabled"), Show(Notification("off-1")));
    EXPECT_EQ(Reply::Error("disabled"), Show(Notification("off-2")));

    EXPECT_EQ(shown, FakeToastCount());
    const std::vector<std::string> written = debug_output.Lines();
    ASSERT_EQ(lines + 1, written.size());
    EXPECT_NE(std::string::npos, written.back().find(off.says)) << written.back();
    EXPECT_NE(std::string::npos, written.back().find("Settings > System > Notifications"));

    // Turned on again, toasts show; turned off once more, it is said once more.
    FakeToastSetSetting(toast_api::kNotificationSettingEnabled);
    EXPECT_EQ(Reply::Success(nullptr), Show(Notification("on")));
    EXPECT_EQ(shown + 1, FakeToastCount());
  }
  // A click on a notification that failed so reports nothing.
  ClickInNotificationCentre(L"off-1");
  testing::PumpMessages();
  EXPECT_EQ(std::vector<Event>{}, engine_.Events());
}

TEST_F(ToastNotificationTest, ToastsAreLetGoOnceClickedDismissedOrFailedAndOnlyTheNewestAreKept) {
  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", SetupRequest()));
  ASSERT_EQ(Reply::Success(nullptr), Show(Notification("clicked")));
  ASSERT_EQ(Reply::Success(nullptr), Show(Notification("dismissed")));
  ASSERT_EQ(Reply::Success(nullptr), Show(Notification("kept")));
  FakeToastFailNextShow(E_FAIL, true);
  ASSERT_EQ(Reply::Error("refused"), Show(Notification("failed")));
  // The platform holds its three toasts; the failed one is gone.
  EXPECT_EQ(3, FakeToastLiveCount());

  ASSERT_TRUE(FakeToastClick(0));
  ASSERT_TRUE(FakeToastDismiss(1));
  // A dismissed toast stays in the notification centre, where a click still opens its file.
  ClickInNotificationCentre(L"dismissed");
  testing::PumpMessages();
  EXPECT_EQ((std::vector<Event>{{"notification", "click", {{"id", "clicked"}}},
                                {"notification", "click", {{"id", "dismissed"}}}}),
            engine_.Events());

  // Many more: the notification centre keeps the newest 20, and so does the program, of the
  // toasts' objects and of their identities alike.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(Reply::Success(nullptr), Show(Notification("many-" + std::to_string(i))));
  }
  EXPECT_EQ(20, FakeToastLiveCount());
  ClickInNotificationCentre(L"many-79");
  ClickInNotificationCentre(L"many-80");
  testing::PumpMessages();
  EXPECT_EQ((Event{"notification", "click", {{"id", "many-80"}}}), engine_.Events().back());
  EXPECT_EQ(3u, engine_.Events().size());
}

// Private memory and handles of this process, in bytes and handles.
struct ProcessUse {
  double private_bytes = 0;
  double handles = 0;
};

// This process's entries in the system's handle table; Wine 8 answers GetProcessHandleCount
// with 0.
DWORD CountHandlesInSystemTable() {
  struct Entry {
    USHORT process;
    USHORT creator;
    UCHAR type;
    UCHAR flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
  };
  using Query = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr NTSTATUS kTooSmall = static_cast<NTSTATUS>(0xC0000004);
  std::vector<ULONG_PTR> buffer(1 << 16);
  ULONG length = 0;
  NTSTATUS status = 0;
  while ((status = query(kSystemHandleInformation, buffer.data(),
                         static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR)), &length)) ==
         kTooSmall) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) {
    return 0;
  }
  const ULONG count = static_cast<ULONG>(buffer[0]);
  const auto* entries = reinterpret_cast<const Entry*>(buffer.data() + 1);
  DWORD mine = 0;
  for (ULONG index = 0; index < count; ++index) {
    mine += entries[index].process == static_cast<USHORT>(::GetCurrentProcessId()) ? 1 : 0;
  }
  return mine;
}

ProcessUse MeasureProcess() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(),
                         reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  DWORD handles = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
  // Wine 8 reports the private bytes only as the page-file use, which Windows makes equal.
  const SIZE_T private_bytes =
      counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
  return {static_cast<double>(private_bytes),
          static_cast<double>(handles != 0 ? handles : CountHandlesInSystemTable())};
}

// A benchmark, a minute or two under Wine: run with --gtest_also_run_disabled_tests. Prints the
// ratios of this process's private memory and handles after 10,000 notifications to those after
// 1,000, and what as many requests that show nothing add, which is the fake engine's own share.
TEST_F(ToastNotificationTest, DISABLED_TenThousandNotificationsLeaveMemoryAndHandlesAsAThousandDo) {
  ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", SetupRequest()));
  const auto show_many = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      const std::string id = "n-" + std::to_string(i);
      ASSERT_EQ(Reply::Success(nullptr), Show(Notification(id, std::string(200, 'x'))));
      // Some leave the screen on their own, the others stay until the centre drops them.
      if (i % 2 == 0) {
        ASSERT_TRUE(FakeToastDismiss(i));
      }
    }
  };
  show_many(0, 1000);
  testing::PumpMessages();
  const ProcessUse thousand = MeasureProcess();
  show_many(1000, 10000);
  testing::PumpMessages();
  const ProcessUse ten_thousand = MeasureProcess();
  // The fake engine keeps every answer it was given: as many requests that touch no toast (set-up
  // answers at once) show what of the growth is the fake engine's own.
  for (int i = 1000; i < 10000; ++i) {
    ASSERT_EQ(Reply::Success(true), engine_.Request(notification_, "setup", SetupRequest()));
  }
  const ProcessUse control = MeasureProcess();

  const double memory_ratio = ten_thousand.private_bytes / thousand.private_bytes;
  const double handle_ratio = ten_thousand.handles / thousand.handles;
  const double engine_ratio = control.private_bytes / ten_thousand.private_bytes;
  std::printf(
      "after 10,000 notifications / after 1,000: private memory %.3f (%.0f / %.0f KiB), "
      "handles %.3f (%.0f / %.0f); 9,000 requests that show nothing: private memory "
      "%.3f (%.0f KiB more), handles %.0f\n",
      memory_ratio, ten_thousand.private_bytes / 1024, thousand.private_bytes / 1024, handle_ratio,
      ten_thousand.handles, thousand.handles, engine_ratio,
      (control.private_bytes - ten_thousand.private_bytes) / 1024, control.handles);
  RecordProperty("private_memory_ratio", std::to_string(memory_ratio));
  RecordProperty("handle_ratio", std::to_string(handle_ratio));
  EXPECT_LE(FakeToastLiveCount(), 20);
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

// A shortcut to `target` as the shell writes one, without the program's identity.
void WriteShortcut(const std::wstring& path, const std::wstring& target) {
  IShellLinkW* link = nullptr;
  ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IShellLinkW, reinterpret_cast<void**>(&link))));
  link->SetPath(target.c_str());
  IPersistFile* file = nullptr;
  ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
  EXPECT_TRUE(SUCCEEDED(file->Save(path.c_str(), TRUE)));
  file->Release();
  link->Release();
}

std::wstring ActivatorServer() {
  std::array<wchar_t, 1024> server{};
  DWORD size = static_cast<DWORD>(server.size() * sizeof(wchar_t));
  if (::RegGetValueW(HKEY_CURRENT_USER, (ActivatorKey() + L"\\LocalServer32").c_str(), nullptr,
                     RRF_RT_REG_SZ, nullptr, server.data(), &size) != ERROR_SUCCESS) {
    return L"";
  }
  return server.data();
}

// Another copy of Tallowin in `folder`: a program with Tallowin's version resource.
std::wstring PlaceLookalikeCopyIn(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const std::wstring copy = (folder / "tallowin.exe").wstring();
  std::filesystem::copy_file(
      std::filesystem::path(ExecutablePath()).parent_path() / "tallowin_lookalike.exe", copy,
      std::filesystem::copy_options::overwrite_existing);
  return copy;
}

void RegisterActivatorServerAs(const std::wstring& command) {
  ASSERT_EQ(ERROR_SUCCESS,
            ::RegSetKeyValueW(HKEY_CURRENT_USER, (ActivatorKey() + L"\\LocalServer32").c_str(),
                              nullptr, REG_SZ, command.c_str(),
                              static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))));
}

TEST_F(ToastNotificationTest, SetUpLeavesAnotherCopysWorkingRegistrationAndRepairsABrokenOne) {
  // Another copy of Tallowin (the installed one, say) in a folder with a space, and this copy,
  // which runs from elsewhere (a zip unpacked in Downloads).
  const auto folder = std::filesystem::temp_directory_path() / "Other Copy";
  const std::wstring other = PlaceLookalikeCopyIn(folder);
  ASSERT_TRUE(IsTallowinProgram(other));
  const std::wstring gone = (folder / "gone" / "tallowin.exe").wstring();
  const std::wstring exe = ExecutablePath();
  ASSERT_FALSE(IsTallowinProgram(exe));

  const struct {
    const char* what;
    std::wstring before;  // empty: nothing registered
    std::wstring after;
  } cases[] = {
      {"missing", L"", exe},
      {"another copy that is there", other, other},
      {"a copy that is gone", gone, exe},
      {"a program that is not Tallowin", L"C:\\windows\\notepad.exe", exe},
  };
  for (const auto& registration : cases) {
    SCOPED_TRACE(registration.what);
    engine_.End();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, ActivatorKey().c_str());
    std::filesystem::remove(ShortcutPath());
    if (!registration.before.empty()) {
      WriteShortcut(ShortcutPath(), registration.before);
      RegisterActivatorServerAs(L"\"" + registration.before + L"\"");
    }
    FakeEngineSession run;
    const RegistrarHandle notification =
        run.Register(TALLOWIN_NOTIFICATION_COMPONENT_NAME, &::RegisterNotificationComponent);

    ASSERT_EQ(Reply::Success(true), run.Request(notification, "setup", SetupRequest()));

    EXPECT_EQ(registration.after, ReadShortcut(ShortcutPath()).value_or(ShortcutFacts{}).target);
    EXPECT_EQ(L"\"" + registration.after + L"\"", ActivatorServer());
    run.End();
  }
  std::filesystem::remove_all(folder);
}

TEST_F(ToastNotificationTest, SetUpLeavesAWorkingRegistrationForAllUsersAlone) {
  // A per-machine installation's shortcut (all-users Start menu) and class (HKLM), naming this
  // copy, another copy that is there, or one that is gone.
  const auto folder = std::filesystem::temp_directory_path() / "All Users Copy";
  const std::wstring other = PlaceLookalikeCopyIn(folder);
  const std::wstring gone = (folder / "gone" / "tallowin.exe").wstring();
  const std::wstring exe = ExecutablePath();
  const std::wstring all_users_shortcut = AllUsersShortcutPath(kAppNameWide).value_or(L"");
  ASSERT_FALSE(all_users_shortcut.empty());
  const std::wstring server_key = ActivatorKey() + L"\\LocalServer32";

  const struct {
    const char* what;
    std::wstring for_all_users;
    std::wstring users_own;  // empty: the user gets no shortcut and no class of their own
  } cases[] = {
      {"this copy", exe, L""},
      {"another copy that is there", other, L""},
      {"a copy that is gone", gone, exe},
  };
  for (const auto& registration : cases) {
    SCOPED_TRACE(registration.what);
    engine_.End();
    ::RegDeleteTreeW(HKEY_CURRENT_USER, ActivatorKey().c_str());
    std::filesystem::remove(ShortcutPath());
    WriteShortcut(all_users_shortcut, registration.for_all_users);
    const std::wstring command = L"\"" + registration.for_all_users + L"\"";
    ASSERT_EQ(
        ERROR_SUCCESS,
        ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, server_key.c_str(), nullptr, REG_SZ, command.c_str(),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))));
    FakeEngineSession run;
    const RegistrarHandle notification =
        run.Register(TALLOWIN_NOTIFICATION_COMPONENT_NAME, &::RegisterNotificationComponent);

    ASSERT_EQ(Reply::Success(true), run.Request(notification, "setup", SetupRequest()));

    if (registration.users_own.empty()) {
      EXPECT_FALSE(std::filesystem::exists(ShortcutPath()));
      HKEY key = nullptr;
      EXPECT_NE(ERROR_SUCCESS,
                ::RegOpenKeyExW(HKEY_CURRENT_USER, ActivatorKey().c_str(), 0, KEY_READ, &key));
    } else {
      EXPECT_EQ(registration.users_own,
                ReadShortcut(ShortcutPath()).value_or(ShortcutFacts{}).target);
      EXPECT_EQ(L"\"" + registration.users_own + L"\"", ActivatorServer());
    }
    run.End();
  }
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, ActivatorKey().c_str());
  std::filesystem::remove(all_users_shortcut);
  std::filesystem::remove_all(folder);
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
