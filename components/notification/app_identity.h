// The program's identity for Windows' notifications: its application user model id, the Start
// menu shortcut that carries it (toasts of a program without a package need one), and the COM
// class through which the notification centre reports a click after the toast left the screen.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_APP_IDENTITY_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_APP_IDENTITY_H

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tallowin::components {

inline constexpr wchar_t kAppUserModelId[] = L"Tallowin.Tallowin";
// {52F4A9D1-2568-4566-842A-CFBA74D25395}
inline constexpr CLSID kToastActivatorClsid = {
    0x52f4a9d1, 0x2568, 0x4566, {0x84, 0x2a, 0xcf, 0xba, 0x74, 0xd2, 0x53, 0x95}};

// Gives the process the identity, so Windows files its windows and notifications under it.
bool SetProcessAppId();

// Whether `name` can name the shortcut: one file name, without folders, wildcards or the
// characters Windows forbids in file names, and not a device name.
bool IsShortcutName(std::wstring_view name);

// `name`.lnk in the current user's Start menu programs folder; nothing when that folder is not
// known or the name cannot name a file.
std::optional<std::wstring> StartMenuShortcutPath(std::wstring_view name);

// `name`.lnk in the all-users Start menu programs folder (where a per-machine installation puts
// it); nothing when that folder is not known or the name cannot name a file.
std::optional<std::wstring> AllUsersShortcutPath(std::wstring_view name);

// Whether the all-users Start menu holds the shortcut `name`.lnk, starting `exe` or another copy
// of the program that is still there: then no user needs one of their own.
bool AllUsersShortcutWorks(std::wstring_view name, const std::wstring& exe);

// What a shortcut says, read back through the shell.
struct ShortcutFacts {
  std::wstring target;
  std::wstring app_id;
  std::optional<CLSID> activator;
};

std::optional<ShortcutFacts> ReadShortcut(const std::wstring& path);

// Whether the file at `path` is a copy of this program, by its version resource (product
// "tallowin", original file name "tallowin.exe").
bool IsTallowinProgram(const std::wstring& path);

// Makes the shortcut at `path` carry the identity and the activator class and start `exe`, unless
// it starts another copy of the program that is still there: that one keeps it. False when the
// shortcut could not be written.
bool EnsureShortcut(const std::wstring& path, const std::wstring& exe);

// Registers the activator class for the current user as a local server started from `exe`,
// unless it already is, or is registered for another copy of the program that is still there,
// or the user has no registration of their own and the one for all users (a per-machine
// installation's) starts `exe` or another copy that is still there.
// False when the registry refused.
bool RegisterActivatorServer(const std::wstring& exe);

// The full path of this program's executable.
std::wstring ExecutablePath();

}  // namespace tallowin::components

#endif
