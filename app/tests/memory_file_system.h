#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "app/watch/file_system.h"

// A file system in memory with "\\" paths, whose writes can be made to fail: for tests of what
// the store and the monitor write.
class MemoryFileSystem : public tallowin::app::FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  std::optional<std::string> localAppData = "C:\\Users\\u\\AppData\\Local";
  bool failWrites = false;
  std::map<std::string, std::uint64_t> versions;  // bumped by every write of the file
  std::map<std::string, int> lockCount;
  int writeCount = 0;

  std::string_view separator() const override { return "\\"; }
  std::optional<std::string> environmentVariable(const std::string& name) const override {
    return name == "LOCALAPPDATA" ? localAppData : std::nullopt;
  }
  std::optional<std::string> applicationDataFolder() const override { return std::nullopt; }
  void createDirectories(const std::string& path) override { folders.insert(path); }
  bool fileExists(const std::string& path) override { return files.contains(path); }
  std::optional<tallowin::app::FileStamp> fileStamp(const std::string& path) override {
    auto found = files.find(path);
    if (found == files.end()) {
      return std::nullopt;
    }
    // Every write makes a new version, as a rename over the file would.
    return tallowin::app::FileStamp{static_cast<std::int64_t>(found->second.size()), 0,
                                    versions[path]};
  }
  struct NoLock : tallowin::app::FileLock {};
  std::unique_ptr<tallowin::app::FileLock> lockExclusive(const std::string& path,
                                                         std::chrono::milliseconds) override {
    ++lockCount[path];
    return std::make_unique<NoLock>();
  }
  std::string readFile(const std::string& path) override {
    auto found = files.find(path);
    if (found == files.end()) {
      throw tallowin::app::FileSystemError("no such file: " + path, 2);
    }
    return found->second;
  }
  void writeFileFlushed(const std::string& path, std::string_view bytes) override {
    if (failWrites) {
      throw tallowin::app::FileSystemError("access denied: " + path, 5);
    }
    files[path] = std::string(bytes);
    ++versions[path];
    ++writeCount;
  }
  void replaceFile(const std::string& from, const std::string& to) override {
    files[to] = readFile(from);
    versions[to] = versions[from];
    files.erase(from);
  }
  void copyFile(const std::string& from, const std::string& to) override {
    files[to] = readFile(from);
    ++versions[to];
  }
  tallowin::app::FileStatus queryStatus(const std::string&) override {
    return {tallowin::app::DateTime::notFound(), -1};
  }

  static constexpr const char* kSettings = "C:\\Users\\u\\AppData\\Local\\Tallowin\\settings.json";
};

// A MemoryFileSystem whose flushed writes can be held at their start until the test lets them go:
// for saves that are under way when the program ends. Writes run on a save thread; a held write
// has touched nothing yet.
class GatedFileSystem : public MemoryFileSystem {
 public:
  // Writes from now on wait at their start until release().
  void holdWrites() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  // Lets held writes, and later ones, go on. Any thread.
  void release() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    released_.notify_all();
  }
  // How many writes wait at their start now.
  int held() const {
    std::lock_guard lock(mutex_);
    return held_;
  }

  void writeFileFlushed(const std::string& path, std::string_view bytes) override {
    {
      std::unique_lock lock(mutex_);
      if (holding_) {
        ++held_;
        released_.wait(lock, [this] { return !holding_; });
        --held_;
      }
    }
    MemoryFileSystem::writeFileFlushed(path, bytes);
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool holding_ = false;
  int held_ = 0;
};
