/*
 * Works out where an icon file lies, starting from the running executable. ExecutableFolder asks
 * Windows for the module's file name, resolves links through an open handle, falls back to a plain
 * full path and cuts off the file name. IconFilePath only joins texts and does not check that the
 * file exists. The helpers that ask Windows report failure as an empty text, except FullPath,
 * which hands back its input.
 */
#include "tray/icon_path.h"

#include <windows.h>

#include <algorithm>

#include "shared/unique_handles.h"

namespace tallowin::components {

namespace {

bool IsSeparator(wchar_t unit) {
  return unit == L'\\' || unit == L'/';
}

std::wstring ModuleFileName() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    // A name that does not fit is cut off and the buffer size returned, so a length equal to the
    // size means trying again with double the room: 260, 520, 1040.
    const DWORD length =
        ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) {
      return {};
    }
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

// The final path of an existing file, in the plain drive or UNC form.
std::wstring FinalPath(const std::wstring& file) {
  // Access 0 is enough to ask for the path, and sharing everything avoids conflicts with others
  // who have the file open.
  const HANDLE opened =
      ::CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return {};
  }
  const UniqueFile handle(opened);
  // This first call returns the size with the terminator, the second the length without it. A
  // length not below size therefore means that the path no longer fits.
  const DWORD size = ::GetFinalPathNameByHandleW(handle.get(), nullptr, 0, VOLUME_NAME_DOS);
  if (size == 0) {
    return {};
  }
  std::wstring path(size, L'\0');
  const DWORD length =
      ::GetFinalPathNameByHandleW(handle.get(), path.data(), size, VOLUME_NAME_DOS);
  if (length == 0 || length >= size) {
    return {};
  }
  path.resize(length);
  constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  // The UNC prefix is tested first because it also begins with the shorter one:
  // \\?\UNC\server\share becomes \\server\share, and \\?\C:\app becomes C:\app.
  if (path.starts_with(kUncPrefix)) {
    return L"\\\\" + path.substr(kUncPrefix.size());
  }
  if (path.starts_with(kLongPrefix)) {
    return path.substr(kLongPrefix.size());
  }
  return path;
}

// Unlike FinalPath this works on the text alone, so it follows no links and needs no existing
// file.
std::wstring FullPath(const std::wstring& file) {
  const DWORD size = ::GetFullPathNameW(file.c_str(), 0, nullptr, nullptr);
  if (size == 0) {
    return file;
  }
  std::wstring path(size, L'\0');
  const DWORD length = ::GetFullPathNameW(file.c_str(), size, path.data(), nullptr);
  if (length == 0 || length >= size) {
    return file;
  }
  path.resize(length);
  return path;
}

}  // namespace

std::wstring ExecutableFolder() {
  const std::wstring module = ModuleFileName();
  if (module.empty()) {
    return {};
  }
  std::wstring resolved = FinalPath(module);
  if (resolved.empty()) {
    resolved = FullPath(module);
  }
  // The separator is dropped too: C:\app\x.exe gives C:\app, and C:\x.exe gives C:, to which
  // IconFilePath adds its own backslash.
  const std::size_t separator = resolved.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : resolved.substr(0, separator);
}

// The result is a view into the caller's text, which must outlive it. "data\assets\" gives
// "assets", and a path of separators alone gives an empty view.
std::wstring_view LastPathComponent(std::wstring_view path) {
  while (!path.empty() && IsSeparator(path.back())) {
    path.remove_suffix(1);
  }
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

std::wstring IconFilePath(std::wstring_view executable_folder, std::wstring_view asset_folder,
                          std::wstring_view relative) {
  // With C:\app, data\assets and img/tray.ico the result is C:\app\data\assets\img\tray.ico.
  std::wstring path(executable_folder);
  path += L"\\data\\";
  path += LastPathComponent(asset_folder);
  path += L'\\';
  std::wstring within(relative);
  std::replace(within.begin(), within.end(), L'/', L'\\');
  path += within;
  return path;
}

}  // namespace tallowin::components
