/*
 * Ties the running program to Windows notifications through three things that must agree: the
 * process's application id, a Start menu shortcut carrying that id and an activator class, and a
 * registry entry that starts the program for that class. The shortcut and registry steps first
 * read what is there, then write only when it is neither right already nor in use by another
 * working copy. That test compares paths, checks that the file exists and reads its version
 * resource. Shortcut work goes through COM, so the calling thread needs COM initialised.
 */
#include "notification/app_identity.h"

#include <objbase.h>
#include <propkey.h>
#include <propsys.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "notification/winrt_runtime.h"

namespace tallowin::components {

namespace {

// The class the notification centre starts or calls for a click on one of the program's toasts.
constexpr PROPERTYKEY kToastActivatorKey = {
    {0x9f4c2855, 0x9f79, 0x4b39, {0xa8, 0xd0, 0xe1, 0xd4, 0x2d, 0xe1, 0xd5, 0xf3}}, 26};

// Counts the name alone, without the folder or the ".lnk" added later.
constexpr std::size_t kLongestShortcutName = 200;

// A PROPVARIANT that clears itself.
struct PropValue {
  PROPVARIANT value;
  PropValue() { ::PropVariantInit(&value); }
  ~PropValue() { ::PropVariantClear(&value); }
  // The variant owns the string or CLSID that GetValue allocates for it, so a copy would free the
  // same memory twice.
  PropValue(const PropValue&) = delete;
  PropValue& operator=(const PropValue&) = delete;
};

// The braced text form takes 38 characters and a terminator, 39 in all, so the buffer of 40 holds
// it.
std::wstring ClsidText(const CLSID& clsid) {
  std::array<wchar_t, 40> text{};
  ::StringFromGUID2(clsid, text.data(), static_cast<int>(text.size()));
  return text.data();
}

// Ordinal and case-insensitive, so the result does not depend on the user's language. Lengths are
// passed because a view need not end in a NUL.
bool SameText(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool IsDeviceName(std::wstring_view name) {
  // The part before the first dot counts: "NUL.txt" is the device too.
  std::wstring stem(name.substr(0, name.find(L'.')));
  // Spaces before the dot are dropped too: "nul .txt" becomes "nul", then "NUL", and is refused.
  while (!stem.empty() && stem.back() == L' ') {
    stem.pop_back();
  }
  std::transform(stem.begin(), stem.end(), stem.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (stem == device) {
      return true;
    }
  }
  // "com1.log" has the stem "COM1" and counts as a device; "COM10" has five characters and does
  // not.
  return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) &&
         stem[3] >= L'0' && stem[3] <= L'9';
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The program a LocalServer32 command starts: the quoted path, or an unquoted one up to ".exe".
std::wstring ProgramOfCommand(std::wstring_view command) {
  if (command.starts_with(L'"')) {
    const auto end = command.find(L'"', 1);
    // The closing quote's index is one more than the path's length, since the path starts at 1.
    // Without a closing quote the rest of the command is taken.
    return std::wstring(command.substr(1, end == std::wstring_view::npos ? end : end - 1));
  }
  std::wstring lower(command);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  const auto exe = lower.find(L".exe");
  // The index found in the lowered copy is valid in the original because both have the same
  // length. "C:\a.EXE -x" matches at 4 and keeps 8 characters, "C:\a.EXE"; with no ".exe" the
  // whole command is the program.
  return std::wstring(command.substr(0, exe == std::wstring::npos ? exe : exe + 4));
}

// Whether a registration that names `program` still works for another copy of the program.
bool WorksForAnotherCopy(const std::wstring& program, const std::wstring& exe) {
  // False for this very program, so callers test for their own path separately. The cheap path
  // comparison and the file check come before the version resource is read.
  return !SameText(program, exe) && IsFile(program) && IsTallowinProgram(program);
}

// The command a LocalServer32 key under `root` holds, or nothing when there is none.
std::optional<std::wstring> ServerCommand(HKEY root, const std::wstring& key_path) {
  std::array<wchar_t, 1024> command{};
  DWORD size = static_cast<DWORD>(command.size() * sizeof(wchar_t));
  // RegGetValueW ends the string with a NUL itself. A value of another type, or one too long for
  // the buffer, gives nothing, just as a missing key does.
  if (::RegGetValueW(root, key_path.c_str(), nullptr, RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr,
                     command.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(command.data());
}

}  // namespace

bool IsTallowinProgram(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) {
    return false;
  }
  std::vector<BYTE> info(size);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, info.data())) {
    return false;
  }
  struct Translation {
    WORD language;
    WORD code_page;
  };
  // This will point into the info buffer, as will the strings looked up below, so the buffer must
  // outlive them.
  Translation* translations = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &length)) {
    return false;
  }
  const auto says = [&](const Translation& translation, const wchar_t* name,
                        std::wstring_view expected) {
    std::array<wchar_t, 80> key{};
    // The strings are filed by language and code page in hexadecimal: 0x0409 and 0x04b0 give the
    // block "040904b0".
    std::swprintf(key.data(), key.size(), L"\\StringFileInfo\\%04x%04x\\%ls", translation.language,
                  translation.code_page, name);
    wchar_t* value = nullptr;
    UINT value_length = 0;
    return ::VerQueryValueW(info.data(), key.data(), reinterpret_cast<void**>(&value),
                            &value_length) &&
           value != nullptr && SameText(value, expected);
  };
  // The length is in bytes and an entry takes 4, so 8 bytes mean two translations. Both strings
  // must match within the same translation.
  for (UINT index = 0; index < length / sizeof(Translation); ++index) {
    if (says(translations[index], L"ProductName", L"tallowin") &&
        says(translations[index], L"OriginalFilename", L"tallowin.exe")) {
      return true;
    }
  }
  return false;
}

bool SetProcessAppId() {
  return SUCCEEDED(::SetCurrentProcessExplicitAppUserModelID(kAppUserModelId));
}

bool IsShortcutName(std::wstring_view name) {
  // The empty test comes first because front() and back() need at least one character.
  if (name.empty() || name.size() > kLongestShortcutName || name.back() == L'.' ||
      name.back() == L' ' || name.front() == L' ') {
    return false;
  }
  const bool forbidden = std::any_of(name.begin(), name.end(), [](wchar_t c) {
    return c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos;
  });
  return !forbidden && !IsDeviceName(name);
}

namespace {

// The shortcut named `name` in a known Start-menu folder.
std::optional<std::wstring> ShortcutPathIn(REFKNOWNFOLDERID folderId, DWORD flags,
                                           std::wstring_view name) {
  if (!IsShortcutName(name)) {
    return std::nullopt;
  }
  PWSTR folder = nullptr;
  // The shell's buffer is to be freed by the caller whether or not the call succeeds, hence the
  // release on both paths.
  if (FAILED(::SHGetKnownFolderPath(folderId, flags, nullptr, &folder))) {
    ::CoTaskMemFree(folder);
    return std::nullopt;
  }
  std::wstring path = folder;
  ::CoTaskMemFree(folder);
  path += L'\\';
  path += name;
  path += L".lnk";
  return path;
}

}  // namespace

std::optional<std::wstring> StartMenuShortcutPath(std::wstring_view name) {
  // Creates the user's folder when it is missing, so a shortcut can be saved there; the all-users
  // folder is only looked up.
  return ShortcutPathIn(FOLDERID_Programs, KF_FLAG_CREATE, name);
}

std::optional<std::wstring> AllUsersShortcutPath(std::wstring_view name) {
  return ShortcutPathIn(FOLDERID_CommonPrograms, 0, name);
}

bool AllUsersShortcutWorks(std::wstring_view name, const std::wstring& exe) {
  const auto path = AllUsersShortcutPath(name);
  if (!path || !IsFile(*path)) {
    return false;
  }
  const auto facts = ReadShortcut(*path);
  return facts && (SameText(facts->target, exe) || WorksForAnotherCopy(facts->target, exe));
}

std::optional<ShortcutFacts> ReadShortcut(const std::wstring& path) {
  ComRef<IShellLinkW> link;
  // Nothing is returned only when the link object or the file cannot be opened. A field that
  // cannot be read stays empty, which EnsureShortcut then sees as a mismatch.
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.put_void()))) {
    return std::nullopt;
  }
  const auto file = link.As<IPersistFile>(IID_IPersistFile);
  if (!file || FAILED(file->Load(path.c_str(), STGM_READ))) {
    return std::nullopt;
  }
  ShortcutFacts facts;
  std::array<wchar_t, MAX_PATH + 1> target{};
  // The raw path is taken as stored, so environment variables in it are not expanded.
  if (SUCCEEDED(
          link->GetPath(target.data(), static_cast<int>(target.size()), nullptr, SLGP_RAWPATH))) {
    facts.target = target.data();
  }
  if (const auto store = link.As<IPropertyStore>(IID_IPropertyStore)) {
    PropValue id;
    // The type is checked before the union member is read: an absent property comes back as
    // VT_EMPTY with success.
    if (SUCCEEDED(store->GetValue(PKEY_AppUserModel_ID, &id.value)) && id.value.vt == VT_LPWSTR &&
        id.value.pwszVal != nullptr) {
      facts.app_id = id.value.pwszVal;
    }
    PropValue activator;
    if (SUCCEEDED(store->GetValue(kToastActivatorKey, &activator.value)) &&
        activator.value.vt == VT_CLSID && activator.value.puuid != nullptr) {
      facts.activator = *activator.value.puuid;
    }
  }
  return facts;
}

bool EnsureShortcut(const std::wstring& path, const std::wstring& exe) {
  std::wstring target = exe;
  if (const auto facts = ReadShortcut(path)) {
    // Another copy's shortcut (the installed one's, say) stays its own: this copy may be a zip
    // unpacked in Downloads, gone tomorrow. Only its identity is made right.
    if (WorksForAnotherCopy(facts->target, exe)) {
      target = facts->target;
    }
    // Target, id and activator must all match before the write is skipped; one stale value
    // rewrites the shortcut.
    if (SameText(facts->target, target) && facts->app_id == kAppUserModelId && facts->activator &&
        IsEqualCLSID(*facts->activator, kToastActivatorClsid)) {
      return true;
    }
  }
  // A new link is built and saved over the path rather than the loaded one being edited, so it
  // holds just what is set below.
  ComRef<IShellLinkW> link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.put_void()))) {
    return false;
  }
  const std::wstring folder = target.substr(0, target.find_last_of(L'\\'));
  const auto store = link.As<IPropertyStore>(IID_IPropertyStore);
  const auto file = link.As<IPersistFile>(IID_IPersistFile);
  if (!store || !file || FAILED(link->SetPath(target.c_str())) ||
      FAILED(link->SetWorkingDirectory(folder.c_str())) ||
      FAILED(link->SetDescription(L"Tallowin"))) {
    return false;
  }
  // The values are copied by SetValue: they may point at this function's own memory.
  PROPVARIANT id{};
  // Plain PROPVARIANTs rather than PropValue, because clearing them would try to free a constant
  // and a local variable.
  id.vt = VT_LPWSTR;
  id.pwszVal = const_cast<wchar_t*>(kAppUserModelId);
  CLSID activator_clsid = kToastActivatorClsid;
  PROPVARIANT activator{};
  activator.vt = VT_CLSID;
  activator.puuid = &activator_clsid;
  // The properties are committed before the shortcut is saved, or the file goes without them.
  return SUCCEEDED(store->SetValue(PKEY_AppUserModel_ID, id)) &&
         SUCCEEDED(store->SetValue(kToastActivatorKey, activator)) && SUCCEEDED(store->Commit()) &&
         SUCCEEDED(file->Save(path.c_str(), TRUE));
}

bool RegisterActivatorServer(const std::wstring& exe) {
  const std::wstring key_path =
      L"Software\\Classes\\CLSID\\" + ClsidText(kToastActivatorClsid) + L"\\LocalServer32";
  // Quoted: the path may hold spaces.
  const std::wstring command = L"\"" + exe + L"\"";
  // A per-machine installation registers the class for all users. While it works, this user
  // gets no copy of their own: a key under HKCU would hide it (the user's classes come first)
  // and would outlive the installation's removal.
  if (!ServerCommand(HKEY_CURRENT_USER, key_path)) {
    // The program is compared rather than the whole command, so quoting or arguments in the
    // machine's entry do not matter.
    if (const auto machine = ServerCommand(HKEY_LOCAL_MACHINE, key_path);
        machine && (SameText(ProgramOfCommand(*machine), exe) ||
                    WorksForAnotherCopy(ProgramOfCommand(*machine), exe))) {
      return true;
    }
  }
  HKEY key = nullptr;
  // Opens the key when it exists and creates it otherwise.
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  std::array<wchar_t, 1024> current{};
  // One character is held back: RegQueryValueExW does not promise a terminator, and the zeroed
  // last element supplies it.
  DWORD size = static_cast<DWORD>(current.size() * sizeof(wchar_t) - sizeof(wchar_t));
  DWORD type = 0;
  const bool registered =
      ::RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(current.data()),
                         &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ);
  // Another copy that still works keeps the class: clicks after this copy ended start that one.
  bool done = registered && (command == current.data() ||
                             WorksForAnotherCopy(ProgramOfCommand(current.data()), exe));
  // Also reached when the entry names this program unquoted or in other casing, since the command
  // must match exactly; it is then rewritten. The size is in bytes and includes the terminator: 10
  // characters give 22.
  if (!done) {
    done = ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
  }
  ::RegCloseKey(key);
  return done;
}

std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    // A truncated result returns the full buffer size, so only a smaller length is complete.
    // Otherwise the buffer doubles, from 260 to 520 and on, and the call is repeated.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace tallowin::components
