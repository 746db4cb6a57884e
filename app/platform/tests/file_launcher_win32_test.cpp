// Opening files through the shell. Successes go to a file kind the test registers for the current
// user, whose program is the command interpreter copying the file; nothing else is started.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "app/file_launcher.h"
#include "app/tests/temporary_folder.h"
#include "app/tests/utf8_paths.h"

using tallowin::app::openInBackground;
using tallowin::app::openWithAssociatedProgram;

namespace {

namespace fs = std::filesystem;

// A file extension registered for the object's lifetime, opened by `command` (%1 is the file).
// It goes to the current user's classes, which Windows shows through HKEY_CLASSES_ROOT, where the
// shell looks; where they do not show there (Wine), it is written to HKEY_CLASSES_ROOT itself.
class RegisteredFileKind {
 public:
  RegisteredFileKind(std::wstring extension, const std::wstring& command)
      : extension_(std::move(extension)), kind_(L"Tallowin.Test" + extension_) {
    addTo(HKEY_CURRENT_USER, L"Software\\Classes\\", command);
    HKEY seen = nullptr;
    if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, extension_.c_str(), 0, KEY_READ, &seen) ==
        ERROR_SUCCESS) {
      ::RegCloseKey(seen);
    } else {
      addTo(HKEY_CLASSES_ROOT, L"", command);
      inClassesRoot_ = true;
    }
  }
  RegisteredFileKind(const RegisteredFileKind&) = delete;
  RegisteredFileKind& operator=(const RegisteredFileKind&) = delete;
  ~RegisteredFileKind() {
    removeFrom(HKEY_CURRENT_USER, L"Software\\Classes\\");
    if (inClassesRoot_) {
      removeFrom(HKEY_CLASSES_ROOT, L"");
    }
  }

  bool ok() const { return ok_; }

 private:
  void addTo(HKEY root, const std::wstring& classes, const std::wstring& command) {
    set(root, classes + extension_, kind_);
    set(root, classes + kind_ + L"\\shell\\open\\command", command);
  }
  void removeFrom(HKEY root, const std::wstring& classes) {
    ::RegDeleteTreeW(root, (classes + extension_).c_str());
    ::RegDeleteTreeW(root, (classes + kind_).c_str());
  }
  void set(HKEY root, const std::wstring& key, const std::wstring& value) {
    ok_ = ok_ && ::RegSetKeyValueW(root, key.c_str(), nullptr, REG_SZ, value.c_str(),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
                     ERROR_SUCCESS;
  }

  std::wstring extension_;
  std::wstring kind_;
  bool inClassesRoot_ = false;
  bool ok_ = true;
};

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls until the file has the contents; the opened program runs on its own.
bool waitForContents(const fs::path& path, const std::string& contents) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (contentsOf(path) != contents) {
    if (std::chrono::steady_clock::now() > giveUp) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace

TEST(OpenWithAssociatedProgram, RefusesWhatTheShellCannotOpen) {
  const std::string missing =
      utf8(std::filesystem::temp_directory_path() / u8"tallowin no such file 日本 & x.txt");
  EXPECT_FALSE(openWithAssociatedProgram(missing));
  EXPECT_FALSE(openWithAssociatedProgram(""));
  EXPECT_FALSE(openWithAssociatedProgram("\xFF\xFE not UTF-8"));
}

TEST(OpenInBackground, OpensTheFileWithItsProgramFromAnotherThread) {
  TemporaryFolder folder;
  const fs::path file = folder.path() / u8"報告 1.tallowintest";
  const fs::path copy = folder.path() / "opened.txt";
  std::ofstream(file, std::ios::binary) << "contents";
  wchar_t system[MAX_PATH];
  ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
  RegisteredFileKind kind(L".tallowintest", L"\"" + std::wstring(system) +
                                                L"\\cmd.exe\" /d /c copy /y \"%1\" \"" +
                                                copy.wstring() + L"\"");
  ASSERT_TRUE(kind.ok());

  openInBackground(utf8(file));
  EXPECT_TRUE(waitForContents(copy, "contents"));
}
