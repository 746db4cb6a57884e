#pragma once

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "app/tests/utf8_paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

// Points LOCALAPPDATA at a fresh folder below the temporary folder; restores the variable and
// removes the folder on exit.
class LocalAppDataFolder {
 public:
  LocalAppDataFolder() {
    std::random_device random;
    root_ = std::filesystem::temp_directory_path() / ("tallowin-env-" + std::to_string(random()));
#ifdef _WIN32
    wchar_t buffer[32768];
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, 32768);
    if (length != 0 || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
      old_ = std::wstring(buffer, length);
    }
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", (root_ / "Local").wstring().c_str());
#else
    if (const char* value = std::getenv("LOCALAPPDATA")) {
      old_ = value;
    }
    ::setenv("LOCALAPPDATA", (root_ / "Local").c_str(), 1);
#endif
  }
  ~LocalAppDataFolder() {
#ifdef _WIN32
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", old_ ? old_->c_str() : nullptr);
#else
    if (old_) {
      ::setenv("LOCALAPPDATA", old_->c_str(), 1);
    } else {
      ::unsetenv("LOCALAPPDATA");
    }
#endif
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // The value set: a folder that does not exist yet, nor does its parent.
  std::string base() const {
    return utf8(root_ / "Local");
  }

 private:
  std::filesystem::path root_;
  std::optional<std::filesystem::path::string_type> old_;
};
