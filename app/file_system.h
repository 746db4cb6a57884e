#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/date_time.h"

namespace tallowin::app {

// An operating-system error from a file-system call (access denied, sharing violation, disk
// full, ...). `code` is the system's own error number.
class FileSystemError : public std::runtime_error {
 public:
  FileSystemError(std::string message, long code)
      : std::runtime_error(std::move(message)), code(code) {}
  long code;
};

// What the status query answers for a path: the last-modified time (a local value, millisecond
// resolution; DateTime::notFound() when the file is missing or unreachable) and the size (-1 when
// not found).
struct FileStatus {
  DateTime modified;
  std::int64_t size;
  friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

// The blocking file-system and environment calls the watch core needs. Paths are UTF-8. Every call
// may block (network shares): callers run them on worker threads. Failures throw FileSystemError.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The separator of joined paths: "\\" on Windows, "/" elsewhere.
  virtual std::string_view separator() const = 0;
  // The environment variable's value, also when empty; none when it does not exist.
  virtual std::optional<std::string> environmentVariable(const std::string& name) const = 0;
  // The per-user application-data folder; none when the system reports none.
  virtual std::optional<std::string> applicationDataFolder() const = 0;

  // Creates the folder and its missing parents; an existing folder is no error.
  virtual void createDirectories(const std::string& path) = 0;
  virtual bool fileExists(const std::string& path) = 0;
  virtual std::string readFile(const std::string& path) = 0;
  // Creates or truncates the file, writes the bytes, flushes them to the disk, closes it.
  virtual void writeFileFlushed(const std::string& path, std::string_view bytes) = 0;
  // Renames `from` to `to`, replacing an existing `to`, with the change written through to disk.
  virtual void replaceFile(const std::string& from, const std::string& to) = 0;
  // Copies `from` to `to`, replacing an existing `to`.
  virtual void copyFile(const std::string& from, const std::string& to) = 0;

  // The file's last-modified time and size. A path that does not exist or cannot be reached
  // answers {DateTime::notFound(), -1}; other failures throw FileSystemError.
  virtual FileStatus queryStatus(const std::string& path) = 0;
};

// The machine's own file system: Win32 on Windows, POSIX elsewhere.
FileSystem& systemFileSystem();

}  // namespace tallowin::app
