#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "app/file_system.h"

// A file system in memory with "\\" paths, whose writes can be made to fail: for tests of what
// the store and the monitor write.
class MemoryFileSystem : public tallowin::app::FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  std::optional<std::string> localAppData = "C:\\Users\\u\\AppData\\Local";
  bool failWrites = false;

  std::string_view separator() const override { return "\\"; }
  std::optional<std::string> environmentVariable(const std::string& name) const override {
    return name == "LOCALAPPDATA" ? localAppData : std::nullopt;
  }
  std::optional<std::string> applicationDataFolder() const override { return std::nullopt; }
  void createDirectories(const std::string& path) override { folders.insert(path); }
  bool fileExists(const std::string& path) override { return files.contains(path); }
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
  }
  void replaceFile(const std::string& from, const std::string& to) override {
    files[to] = readFile(from);
    files.erase(from);
  }
  void copyFile(const std::string& from, const std::string& to) override {
    files[to] = readFile(from);
  }
  tallowin::app::FileStatus queryStatus(const std::string&) override {
    return {tallowin::app::DateTime::notFound(), -1};
  }

  static constexpr const char* kSettings = "C:\\Users\\u\\AppData\\Local\\Tallowin\\settings.json";
};
