// The machine's file system on Windows: UTF-8 paths in, wide (UTF-16) Win32 calls inside, long
// paths in the extended-length form.

#include <windows.h>
// windows.h first: the shell headers build on it.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/platform/lock_retry.h"
#include "app/watch/file_system.h"

namespace tallowin::app {

namespace {

std::string narrow(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                        nullptr, nullptr);
  return out;
}

// The system's own text for an error code, without the trailing line break.
std::string describe(DWORD error) {
  wchar_t buffer[512];
  DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
                        buffer[length - 1] == L' ' || buffer[length - 1] == L'.')) {
    --length;
  }
  if (length == 0) {
    return "Windows error " + std::to_string(error);
  }
  return narrow(std::wstring_view(buffer, length)) + " (" + std::to_string(error) + ")";
}

[[noreturn]] void fail(const std::string& what, const std::string& path, DWORD error) {
  throw FileSystemError(what + " \"" + path + "\": " + describe(error), static_cast<long>(error));
}

std::wstring widen(const std::string& text) {
  if (text.empty()) {
    return {};
  }
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    fail("text too long", text.substr(0, 64), ERROR_FILENAME_EXCED_RANGE);
  }
  const int size = static_cast<int>(text.size());
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length == 0) {
    fail("not UTF-8", text, ::GetLastError());
  }
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), length);
  return out;
}

// Owns a file handle; closes it once.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (valid()) {
      ::CloseHandle(handle_);
    }
  }

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Closes now, reporting whether CloseHandle succeeded.
  bool close() { return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != FALSE; }

 private:
  HANDLE handle_;
};

struct CoTaskMemDeleter {
  void operator()(wchar_t* text) const { ::CoTaskMemFree(text); }
};

// Errors that mean the path does not exist or cannot be reached: a missing file or folder, a
// missing drive or a drive without medium, an unknown or unreachable server or share (Wine answers
// ERROR_BAD_DEV_TYPE for an unknown server), a dropped or timed-out network connection. Everything
// else is a real failure and is thrown: access denied, sharing violation, logon failure, and a
// name the system rejects (invalid characters, a malformed or overlong path), which no retry can
// ever find.
bool meansNotFound(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_REM_NOT_LIST:
    case ERROR_NETNAME_DELETED:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_NO_NET_OR_BAD_PATH:
    case ERROR_BAD_DEV_TYPE:
    case ERROR_SEM_TIMEOUT:
      return true;
    default:
      return false;
  }
}

// The strict "does not exist": the system says the file, or a folder on its path, is not there.
// An unreachable share is not "absent": the file may well be there.
bool meansAbsent(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool isSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// Length of the part of a path that names a root and is never created: "C:\", "C:", "\",
// "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\".
std::size_t rootLength(const std::wstring& path) {
  std::size_t at = 0;
  auto skipComponent = [&] {
    while (at < path.size() && !isSeparator(path[at])) {
      ++at;
    }
    if (at < path.size()) {
      ++at;
    }
  };
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    at = 2;
    if (path.size() >= 4 && (path[2] == L'?' || path[2] == L'.') && isSeparator(path[3])) {
      at = 4;  // device or long-path prefix
      if (path.compare(at, 4, L"UNC\\") == 0) {
        at += 4;
        skipComponent();  // server
        skipComponent();  // share
      } else {
        skipComponent();  // "C:" or a volume name
      }
      return at;
    }
    skipComponent();  // server
    skipComponent();  // share
    return at;
  }
  if (path.size() >= 2 && path[1] == L':') {
    at = 2;
  }
  if (at < path.size() && isSeparator(path[at])) {
    ++at;
  }
  return at;
}

bool startsWith(const std::wstring& text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && std::wstring_view(text).substr(0, prefix.size()) == prefix;
}

// "\\?\..." (extended length, taken as it is) and "\\.\..." (devices): forms the caller chose
// on purpose and that are passed on unchanged.
bool hasDevicePrefix(const std::wstring& path) {
  return startsWith(path, L"\\\\?\\") || startsWith(path, L"\\\\.\\");
}

// "C:\..." or "\\server\share\...": independent of the current folder and drive.
bool isFullyQualified(const std::wstring& path) {
  if (path.size() >= 3 && path[1] == L':' && isSeparator(path[2])) {
    return true;
  }
  return path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
}

// The absolute, normalised form of the path: relative to the current folder, separators as
// backslashes, "." and ".." resolved, as the system itself reads a plain path.
std::wstring fullPathOf(const std::wstring& path, const std::string& original) {
  std::wstring full(path.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) {
      fail("cannot resolve", original, ::GetLastError());
    }
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // the size needed, terminator included
  }
}

// Plain paths from this length on fail in most calls: MAX_PATH (260) units for files, 12 fewer
// for folders (room for an 8.3 name below them), unless both the program and the system opt in to
// long paths.
constexpr std::size_t kLongPathFrom = MAX_PATH - 12;

// The path as handed to wide Win32 calls. A short absolute path stays as it is. A longer one, or a
// relative one that may become long, is first resolved by GetFullPathNameW (the extended form
// skips the system's normalisation, so it must already be absolute and clean), then, when long,
// put in the extended-length form "\\?\C:\..." or "\\?\UNC\server\share\...", which has no
// MAX_PATH limit. Paths already in a device form are left alone.
std::wstring systemPath(const std::string& path) {
  std::wstring wide = widen(path);
  if (wide.empty() || hasDevicePrefix(wide) ||
      (wide.size() < kLongPathFrom && isFullyQualified(wide))) {
    return wide;
  }
  std::wstring full = fullPathOf(wide, path);
  if (full.size() < kLongPathFrom || hasDevicePrefix(full)) {
    return full;
  }
  if (isSeparator(full[0]) && isSeparator(full[1])) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  if (full.size() >= 3 && full[1] == L':' && isSeparator(full[2])) {
    return L"\\\\?\\" + full;
  }
  return full;
}

bool isDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// FILETIME counts 100 ns ticks since 1601-01-01 UTC.
constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
constexpr std::int64_t kTicksPerMillisecond = 10000;

DateTime localFileTime(const FILETIME& time) {
  const std::int64_t ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  const std::int64_t sinceEpoch = ticks - kTicksFrom1601To1970;
  // Floor to the millisecond, also for times before 1970.
  std::int64_t milliseconds = sinceEpoch / kTicksPerMillisecond;
  if (sinceEpoch % kTicksPerMillisecond < 0) {
    --milliseconds;
  }
  return DateTime(milliseconds * 1000, false);
}

// Holds a byte-range lock over the whole lock file; closing the handle releases it.
class HandleLock final : public FileLock {
 public:
  explicit HandleLock(HANDLE handle) : handle_(handle) {}

 private:
  FileHandle handle_;
};

class Win32FileSystem final : public FileSystem {
 public:
  std::string_view separator() const override { return "\\"; }

  std::optional<std::string> environmentVariable(const std::string& name) const override {
    const std::wstring wideName = widen(name);
    std::wstring value(64, L'\0');
    for (;;) {
      ::SetLastError(ERROR_SUCCESS);
      const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
      if (length == 0) {
        // Zero is both "absent" and "empty": only the error code tells them apart.
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
          return std::nullopt;
        }
        return std::string();
      }
      if (length < value.size()) {
        value.resize(length);
        return narrow(value);
      }
      value.resize(length);  // the size needed, terminator included
    }
  }

  std::optional<std::string> applicationDataFolder() const override {
    PWSTR raw = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw);
    // Freed also on failure: the call may hand back a buffer either way.
    std::unique_ptr<wchar_t, CoTaskMemDeleter> folder(raw);
    if (FAILED(result) || !folder) {
      return std::nullopt;
    }
    return narrow(folder.get());
  }

  void createDirectories(const std::string& path) override {
    const std::wstring wide = systemPath(path);
    // Each prefix ending before a separator past the root, then the whole path. The root itself
    // (drive, share) is never created. A long path is in the extended form, so its prefixes are
    // too.
    const std::size_t root = rootLength(wide);
    for (std::size_t end = root;; ++end) {
      end = std::min(end, wide.size());
      while (end < wide.size() && !isSeparator(wide[end])) {
        ++end;
      }
      const std::wstring prefix = wide.substr(0, end);
      if (prefix.size() > root && !isSeparator(prefix.back()) &&
          !::CreateDirectoryW(prefix.c_str(), nullptr)) {
        // An existing folder answers ERROR_ALREADY_EXISTS, or access denied where it may not be
        // created: either is fine as long as a folder is there.
        const DWORD error = ::GetLastError();
        if (!isDirectory(prefix)) {
          fail("cannot create folder", narrow(prefix),
               error == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : error);
        }
      }
      if (end >= wide.size()) {
        return;
      }
    }
  }

  bool fileExists(const std::string& path) override {
    const DWORD attributes = ::GetFileAttributesW(systemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (meansAbsent(error)) {
        return false;
      }
      fail("cannot examine", path, error);
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  std::optional<FileStamp> fileStamp(const std::string& path) override {
    const std::wstring wide = systemPath(path);
    // No access asked: only the metadata is read, so a file held open without sharing still
    // answers. Backup semantics let a folder be opened too.
    FileHandle file(::CreateFileW(wide.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
      const DWORD error = ::GetLastError();
      // Opening answers "path not found" also for an unknown server under Wine, where the
      // attribute query names the network error: only a file the query cannot find either is
      // absent.
      if (!meansAbsent(error)) {
        fail("cannot open", path, error);
      }
      if (::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        fail("cannot open", path, error);  // there after all: it came between the two calls
      }
      const DWORD confirmed = ::GetLastError();
      if (!meansAbsent(confirmed)) {
        fail("cannot examine", path, confirmed);
      }
      return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) {
      fail("cannot examine", path, ::GetLastError());
    }
    // The index names the file within its volume and survives renames; a file renamed over this
    // path has another. The volume's serial number, spread over all bits, tells volumes apart
    // while keeping indices of one volume distinct.
    const std::uint64_t index =
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    const std::uint64_t volume =
        static_cast<std::uint64_t>(info.dwVolumeSerialNumber) * 0x9E3779B97F4A7C15u;
    return FileStamp{
        static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                  info.nFileSizeLow),
        static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
            info.ftLastWriteTime.dwLowDateTime),
        index ^ volume};
  }

  std::unique_ptr<FileLock> lockExclusive(const std::string& path,
                                          std::chrono::milliseconds limit) override {
    const HANDLE handle = ::CreateFileW(systemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      fail("cannot open lock", path, ::GetLastError());
    }
    auto lock = std::make_unique<HandleLock>(handle);
    // Tried without waiting and retried: a wait inside LockFileEx would last for as long as
    // another copy holds on, hung or suspended as it may be.
    const bool taken = retryUntilLocked(limit, [&] {
      OVERLAPPED whole{};
      if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                       MAXDWORD, &whole)) {
        return true;
      }
      const DWORD error = ::GetLastError();
      if (error == ERROR_LOCK_VIOLATION) {
        return false;
      }
      fail("cannot lock", path, error);
    });
    if (!taken) {
      fail("gave up after " + std::to_string(limit.count()) + " ms waiting for the lock", path,
           ERROR_LOCK_VIOLATION);
    }
    return lock;
  }

  std::string readFile(const std::string& path) override {
    FileHandle file(::CreateFileW(systemPath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      fail("cannot open", path, ::GetLastError());
    }
    std::string text;
    char buffer[16384];
    for (;;) {
      DWORD count = 0;
      if (!::ReadFile(file.get(), buffer, sizeof buffer, &count, nullptr)) {
        fail("cannot read", path, ::GetLastError());
      }
      if (count == 0) {
        return text;
      }
      text.append(buffer, count);
    }
  }

  void writeFileFlushed(const std::string& path, std::string_view bytes) override {
    FileHandle file(::CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      fail("cannot create", path, ::GetLastError());
    }
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!::WriteFile(file.get(), bytes.data(), chunk, &written, nullptr)) {
        fail("cannot write", path, ::GetLastError());
      }
      bytes.remove_prefix(written);
    }
    if (!::FlushFileBuffers(file.get())) {
      fail("cannot flush", path, ::GetLastError());
    }
    if (!file.close()) {
      fail("cannot close", path, ::GetLastError());
    }
  }

  void replaceFile(const std::string& from, const std::string& to) override {
    if (!::MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      fail("cannot rename \"" + from + "\" to", to, ::GetLastError());
    }
  }

  void copyFile(const std::string& from, const std::string& to) override {
    if (!::CopyFileW(systemPath(from).c_str(), systemPath(to).c_str(), FALSE)) {
      fail("cannot copy \"" + from + "\" to", to, ::GetLastError());
    }
  }

  FileStatus queryStatus(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &data)) {
      const DWORD error = ::GetLastError();
      if (meansNotFound(error)) {
        return {DateTime::notFound(), -1};
      }
      fail("cannot examine", path, error);
    }
    // A folder is not a file that can be watched: answered as not found, like a missing file.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      return {DateTime::notFound(), -1};
    }
    const std::int64_t size = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return {localFileTime(data.ftLastWriteTime), size};
  }
};

}  // namespace

FileSystem& systemFileSystem() {
  static Win32FileSystem instance;
  return instance;
}

}  // namespace tallowin::app
