// The machine's file system on Windows: UTF-8 paths in, wide (UTF-16) Win32 calls inside.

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
#include <utility>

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

std::wstring widen(const std::string& path) {
  if (path.empty()) {
    return {};
  }
  if (path.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    fail("path too long", path.substr(0, 64), ERROR_FILENAME_EXCED_RANGE);
  }
  const int size = static_cast<int>(path.size());
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
  if (length == 0) {
    fail("not UTF-8", path, ::GetLastError());
  }
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, out.data(), length);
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
// malformed or overlong name, a missing drive or a drive without medium, an unknown or unreachable
// server or share (Wine answers ERROR_BAD_DEV_TYPE for an unknown server), a dropped or timed-out
// network connection. Everything else (access denied, sharing violation, logon failure, ...) is a
// real failure and is thrown.
bool meansNotFound(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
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
    const std::wstring wide = widen(path);
    // Each prefix ending before a separator past the root, then the whole path. The root itself
    // (drive, share) is never created.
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
    const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (meansNotFound(error)) {
        return false;
      }
      fail("cannot examine", path, error);
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  std::optional<FileStamp> fileStamp(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return std::nullopt;
      }
      fail("cannot examine", path, error);
    }
    return FileStamp{
        static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                  data.nFileSizeLow),
        static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
            data.ftLastWriteTime.dwLowDateTime),
        0};
  }

  std::unique_ptr<FileLock> lockExclusive(const std::string& path) override {
    const HANDLE handle = ::CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      fail("cannot open lock", path, ::GetLastError());
    }
    auto lock = std::make_unique<HandleLock>(handle);
    OVERLAPPED whole{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
      fail("cannot lock", path, ::GetLastError());
    }
    return lock;
  }

  std::string readFile(const std::string& path) override {
    FileHandle file(::CreateFileW(widen(path).c_str(), GENERIC_READ,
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
    FileHandle file(::CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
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
    if (!::MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      fail("cannot rename \"" + from + "\" to", to, ::GetLastError());
    }
  }

  void copyFile(const std::string& from, const std::string& to) override {
    if (!::CopyFileW(widen(from).c_str(), widen(to).c_str(), FALSE)) {
      fail("cannot copy \"" + from + "\" to", to, ::GetLastError());
    }
  }

  FileStatus queryStatus(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) {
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
