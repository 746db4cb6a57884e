#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/watch/date_time.h"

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

// One version of a file on disk. A file replaced by a rename gets a new identity even when its
// size and time happen to match, so a save that finds its own stamp knows the file is still the
// one it wrote.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t modified = 0;   // last-write time in the system's own units
  std::uint64_t identity = 0;  // inode, or the volume's file index
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// An exclusive lock held by this process until the object is destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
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
  // False only when the system reports the file (or a folder on its path) as not existing; any
  // other failure, an unreachable share included, throws: "absent" must never be a guess.
  virtual bool fileExists(const std::string& path) = 0;
  // The file's stamp; none when it does not exist (by the same strict rule as fileExists).
  virtual std::optional<FileStamp> fileStamp(const std::string& path) = 0;
  virtual std::string readFile(const std::string& path) = 0;
  // Creates or truncates the file, writes the bytes, flushes them to the disk, closes it.
  virtual void writeFileFlushed(const std::string& path, std::string_view bytes) = 0;
  // Renames `from` to `to`, replacing an existing `to`, with the change written through to disk.
  virtual void replaceFile(const std::string& from, const std::string& to) = 0;
  // Copies `from` to `to`, replacing an existing `to`.
  virtual void copyFile(const std::string& from, const std::string& to) = 0;

  // Takes an exclusive lock on the file at `path` (created when missing), waiting while another
  // process holds it, for at most `limit`: then it fails with a FileSystemError. The lock ends
  // with the returned object, or with the process.
  virtual std::unique_ptr<FileLock> lockExclusive(const std::string& path,
                                                  std::chrono::milliseconds limit) = 0;

  // The file's last-modified time and size. A path that does not exist or cannot be reached
  // answers {DateTime::notFound(), -1}; other failures throw FileSystemError.
  virtual FileStatus queryStatus(const std::string& path) = 0;
};

// The machine's own file system: Win32 on Windows, POSIX elsewhere.
FileSystem& systemFileSystem();

}  // namespace tallowin::app
