// The machine's file system on POSIX systems (the native build and its tests).

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/platform/lock_retry.h"
#include "app/watch/file_system.h"

namespace tallowin::app {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  throw FileSystemError(what + " \"" + path + "\": " + std::strerror(error), error);
}

// Owns a file descriptor; closes it once.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports close's error, which can carry a deferred write failure.
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// Errors that mean "not there or not reachable" rather than a failure of the file system.
bool meansNotFound(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case ENXIO:
    case ENODEV:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETUNREACH:
      return true;
    default:
      return false;
  }
}

// The strict "does not exist": only what says so, never an unreachable or failing path.
bool meansAbsent(int error) {
  return error == ENOENT || error == ENOTDIR;
}

class DescriptorLock final : public FileLock {
 public:
  explicit DescriptorLock(int fd) : fd_(fd) {}
  ~DescriptorLock() override { ::close(fd_); }  // closing the descriptor drops its lock

 private:
  int fd_;
};

void writeAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("cannot write", path, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string parentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

class PosixFileSystem final : public FileSystem {
 public:
  std::string_view separator() const override { return "/"; }

  std::optional<std::string> environmentVariable(const std::string& name) const override {
    if (const char* value = std::getenv(name.c_str())) {
      return std::string(value);
    }
    return std::nullopt;
  }

  std::optional<std::string> applicationDataFolder() const override {
    // The XDG data folder: $XDG_DATA_HOME, or ~/.local/share. An empty or relative value is
    // invalid by the XDG rules and ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
      return std::string(data);
    }
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
      return std::string(home) + "/.local/share";
    }
    return std::nullopt;
  }

  void createDirectories(const std::string& path) override {
    // Each prefix ending before a '/' in turn, then the whole path; existing folders are fine.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
      const std::string prefix = path.substr(0, end);
      if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0777) != 0) {
        // Existing folders may answer EEXIST or, where not writable, EACCES/EROFS: look.
        const int error = errno;
        struct stat info {};
        if (::stat(prefix.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
          fail("cannot create folder", prefix, error == EEXIST ? ENOTDIR : error);
        }
      }
      if (end == std::string::npos) {
        return;
      }
    }
  }

  bool fileExists(const std::string& path) override {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      if (meansAbsent(errno)) {
        return false;
      }
      fail("cannot examine", path, errno);
    }
    return !S_ISDIR(info.st_mode);
  }

  std::optional<FileStamp> fileStamp(const std::string& path) override {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      if (meansAbsent(errno)) {
        return std::nullopt;
      }
      fail("cannot examine", path, errno);
    }
    return FileStamp{
        static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
        static_cast<std::uint64_t>(info.st_ino)};
  }

  std::string readFile(const std::string& path) override {
    FilePointer file(std::fopen(path.c_str(), "rbe"));
    if (!file) {
      fail("cannot open", path, errno);
    }
    std::string text;
    char buffer[16384];
    for (;;) {
      const std::size_t count = std::fread(buffer, 1, sizeof buffer, file.get());
      text.append(buffer, count);
      if (count < sizeof buffer) {
        if (std::ferror(file.get())) {
          fail("cannot read", path, errno != 0 ? errno : EIO);
        }
        return text;
      }
    }
  }

  void writeFileFlushed(const std::string& path, std::string_view bytes) override {
    Descriptor file(::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666));
    if (!file.valid()) {
      fail("cannot create", path, errno);
    }
    writeAll(file.get(), bytes, path);
    if (::fsync(file.get()) != 0) {
      fail("cannot flush", path, errno);
    }
    if (file.close() != 0) {
      fail("cannot close", path, errno);
    }
  }

  void replaceFile(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      fail("cannot rename \"" + from + "\" to", to, errno);
    }
    // The rename itself lives in the folder: flush it so the new name survives a crash. A folder
    // that cannot be opened or flushed (some network file systems) does not undo the rename.
    Descriptor folder(::open(parentOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) {
      ::fsync(folder.get());
    }
  }

  void copyFile(const std::string& from, const std::string& to) override {
    const std::string bytes = readFile(from);
    writeFileFlushed(to, bytes);
  }

  std::unique_ptr<FileLock> lockExclusive(const std::string& path,
                                          std::chrono::milliseconds limit) override {
    const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
      fail("cannot open lock", path, errno);
    }
    auto lock = std::make_unique<DescriptorLock>(fd);
    const bool taken = retryUntilLocked(limit, [&] {
      while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
          return false;
        }
        if (errno != EINTR) {
          fail("cannot lock", path, errno);
        }
      }
      return true;
    });
    if (!taken) {
      fail("gave up after " + std::to_string(limit.count()) + " ms waiting for the lock", path,
           EWOULDBLOCK);
    }
    return lock;
  }

  FileStatus queryStatus(const std::string& path) override {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      if (meansNotFound(errno)) {
        return {DateTime::notFound(), -1};
      }
      fail("cannot examine", path, errno);
    }
    // A folder is not a file that can be watched: answered as not found, like a missing file.
    if (S_ISDIR(info.st_mode)) {
      return {DateTime::notFound(), -1};
    }
    // Floor to the millisecond (times before 1970 have a negative seconds part).
    const std::int64_t milliseconds = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 +
                                      static_cast<std::int64_t>(info.st_mtim.tv_nsec) / 1000000;
    return {DateTime(milliseconds * 1000, false), static_cast<std::int64_t>(info.st_size)};
  }
};

}  // namespace

FileSystem& systemFileSystem() {
  static PosixFileSystem instance;
  return instance;
}

}  // namespace tallowin::app
