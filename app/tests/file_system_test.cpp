// The machine's file system, against the real disk of the platform the tests run on.

#include "app/watch/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/lock_holder_process.h"
#include "app/tests/utf8_paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

using tallowin::app::DateTime;
using tallowin::app::FileStamp;
using tallowin::app::FileStatus;
using tallowin::app::FileSystem;
using tallowin::app::FileSystemError;
using tallowin::app::systemFileSystem;

namespace {

namespace fs = std::filesystem;

std::string contentsOf(const std::string& path) {
  std::ifstream in(pathOf(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void putFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

#ifdef _WIN32
std::wstring wide(const std::string& text) {
  return pathOf(text).wstring();
}

// The test's own (absolute, clean) path in the extended form, so that the helpers below reach
// files of any length.
std::wstring longForm(const std::string& path) {
  return L"\\\\?\\" + wide(path);
}
#endif

#ifdef _WIN32
// Removes a folder and everything in it. std::filesystem's runtime calls stop at MAX_PATH even in
// the extended form; these reach any depth. Links are removed, not followed.
void removeTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") {
        continue;
      }
      const std::wstring child = folder + L"\\" + name;
      const DWORD attributes = entry.dwFileAttributes;
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        removeTree(child);
      } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        ::RemoveDirectoryW(child.c_str());
      } else {
        ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(child.c_str());
      }
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(folder.c_str());
}
#endif

bool isFolder(const std::string& path) {
#ifdef _WIN32
  const DWORD attributes = ::GetFileAttributesW(longForm(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
  return fs::is_directory(pathOf(path));
#endif
}

// Sets (or with none, removes) an environment variable and restores the old state on exit.
class EnvironmentVariable {
 public:
  EnvironmentVariable(std::string name, std::optional<std::string> value)
      : name_(std::move(name)), old_(read(name_)) {
    write(name_, value);
  }
  ~EnvironmentVariable() { write(name_, old_); }

 private:
#ifdef _WIN32
  static std::optional<std::string> read(const std::string& name) {
    wchar_t buffer[32768];
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wide(name).c_str(), buffer, 32768);
    if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
      return std::nullopt;
    }
    return utf8(fs::path(std::wstring(buffer, length)));
  }
  static void write(const std::string& name, const std::optional<std::string>& value) {
    ::SetEnvironmentVariableW(wide(name).c_str(), value ? wide(*value).c_str() : nullptr);
  }
#else
  static std::optional<std::string> read(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void write(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
#endif

  std::string name_;
  std::optional<std::string> old_;
};

// Sets a file's last-modified time: seconds since 1970 UTC plus nanoseconds (a multiple of 100,
// the finest Windows keeps).
void setModifiedTime(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds) {
#ifdef _WIN32
  HANDLE file = ::CreateFileW(longForm(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(seconds * 10'000'000 + nanoseconds / 100 + 116444736000000000);
  FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  const BOOL set = ::SetFileTime(file, nullptr, nullptr, &time);
  ::CloseHandle(file);
  ASSERT_TRUE(set);
#else
  const timespec times[2] = {{0, UTIME_OMIT},
                             {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << errno;
#endif
}

// Gives the file the size without writing it (sparse where the disk allows).
void setSize(const std::string& path, std::int64_t size) {
#ifdef _WIN32
  HANDLE file = ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER end;
  end.QuadPart = size;
  const BOOL set = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
  ::CloseHandle(file);
  ASSERT_TRUE(set);
#else
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << errno;
#endif
}

// A fresh folder per test, removed afterwards.
class FileSystemTest : public ::testing::Test {
 protected:
  FileSystemTest() {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("tallowin-fs-" + std::to_string(random()));
    fs::create_directories(root_);
  }
  ~FileSystemTest() override {
#ifdef _WIN32
    removeTree(longForm(utf8(root_)));
#else
    std::error_code ignored;
    fs::remove_all(root_, ignored);
#endif
  }

  // The path of `name` in the test's folder, joined with the system's separator.
  std::string at(const std::string& name) const {
    return utf8(root_) + std::string(files.separator()) + name;
  }

  // A folder whose path is over 300 UTF-16 units long, five levels below the test's folder (not
  // yet created).
  std::string longFolder() const {
    const std::string sep(files.separator());
    std::string folder = at(std::string(60, 'a'));
    for (const char level : {'b', 'c', 'd'}) {
      folder += sep + std::string(60, level);
    }
    return folder + sep + std::string(50, 'e') + "\xE5\x85\xB1\xE6\x9C\x89";  // ...共有
  }

  FileSystem& files = systemFileSystem();

 private:
  fs::path root_;
};

const FileStatus kNotFound{DateTime::notFound(), -1};

}  // namespace

TEST_F(FileSystemTest, SeparatorIsThePlatformsOwn) {
#ifdef _WIN32
  EXPECT_EQ(files.separator(), "\\");
#else
  EXPECT_EQ(files.separator(), "/");
#endif
}

TEST_F(FileSystemTest, EnvironmentVariableTellsEmptyFromAbsent) {
  const std::string name = "TALLOWIN_TEST_VARIABLE";
  struct Case {
    std::optional<std::string> value;
  };
  for (const Case& c :
       std::vector<Case>{{std::nullopt}, {""}, {"C:\\Users\\\xE5\xA4\xAA\xE9\x83\x8E"}}) {
    SCOPED_TRACE(c.value ? "\"" + *c.value + "\"" : "absent");
    EnvironmentVariable set(name, c.value);
    EXPECT_EQ(files.environmentVariable(name), c.value);
  }
}

TEST_F(FileSystemTest, ApplicationDataFolderIsReported) {
#ifndef _WIN32
  EnvironmentVariable noXdg("XDG_DATA_HOME", std::nullopt);
  EnvironmentVariable home("HOME", "/home/someone");
  EXPECT_EQ(files.applicationDataFolder(), "/home/someone/.local/share");
  {
    EnvironmentVariable xdg("XDG_DATA_HOME", "/data/someone");
    EXPECT_EQ(files.applicationDataFolder(), "/data/someone");
  }
  EnvironmentVariable noHome("HOME", std::nullopt);
  EXPECT_EQ(files.applicationDataFolder(), std::nullopt);
#else
  const std::optional<std::string> folder = files.applicationDataFolder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_TRUE(fs::is_directory(pathOf(*folder))) << *folder;
#endif
}

TEST_F(FileSystemTest, CreateDirectoriesMakesEveryMissingParentAndAcceptsExistingOnes) {
  const std::string sep(files.separator());
  const std::string deep = at("a" + sep + "b" + sep + "\xE5\x85\xB1\xE6\x9C\x89");  // 共有
  files.createDirectories(deep);
  EXPECT_TRUE(fs::is_directory(pathOf(deep)));
  files.createDirectories(deep);           // again: already there
  files.createDirectories(at("a") + sep);  // trailing separator
  EXPECT_TRUE(fs::is_directory(pathOf(deep)));

  putFile(at("file"), "x");
  EXPECT_THROW(files.createDirectories(at("file")), FileSystemError);
  EXPECT_THROW(files.createDirectories(at("file") + sep + "below"), FileSystemError);
}

TEST_F(FileSystemTest, WrittenBytesReadBackExactlyAndRewritingTruncates) {
  const std::string path = at("\xE5\xA0\xB1\xE5\x91\x8A.json");  // 報告.json
  const std::string bytes = std::string("line\r\nnext\n\0\x1a\xff end", 17);
  putFile(path, std::string(100, 'o'));
  files.writeFileFlushed(path, bytes);
  EXPECT_EQ(contentsOf(path), bytes);
  EXPECT_EQ(files.readFile(path), bytes);
  // The name on disk is the UTF-8 text's, not a code-page reading of it.
  ASSERT_EQ(std::distance(fs::directory_iterator(pathOf(at(""))), fs::directory_iterator()), 1);
  EXPECT_EQ(utf8(fs::directory_iterator(pathOf(at("")))->path().filename()),
            "\xE5\xA0\xB1\xE5\x91\x8A.json");

  files.writeFileFlushed(path, "");
  EXPECT_EQ(files.readFile(path), "");
}

TEST_F(FileSystemTest, ReadingWhatIsNotAReadableFileFails) {
  files.createDirectories(at("folder"));
  for (const std::string& path : {at("missing.json"), at("folder")}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(files.readFile(path), FileSystemError);
  }
}

TEST_F(FileSystemTest, FileExistsOnlyForFiles) {
  putFile(at("file"), "");
  files.createDirectories(at("folder"));
  EXPECT_TRUE(files.fileExists(at("file")));
  EXPECT_FALSE(files.fileExists(at("missing")));
  EXPECT_FALSE(files.fileExists(at("folder")));
  EXPECT_FALSE(files.fileExists(at("file") + std::string(files.separator()) + "below"));
}

TEST_F(FileSystemTest, ReplaceFileRenamesOverAnExistingFile) {
  putFile(at("settings.json.tmp"), "new");
  putFile(at("settings.json"), "old and longer");
  files.replaceFile(at("settings.json.tmp"), at("settings.json"));
  EXPECT_EQ(contentsOf(at("settings.json")), "new");
  EXPECT_FALSE(fs::exists(pathOf(at("settings.json.tmp"))));
}

TEST_F(FileSystemTest, FailedReplaceLeavesBothFilesAsTheyWere) {
  struct Case {
    const char* name;
    bool sourceExists;
    bool targetIsFolder;
  };
  const std::vector<Case> cases = {
      {"target is a folder", true, true},
      {"source is missing", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string from = at(std::string(c.name) + ".tmp");
    const std::string to = at(c.name);
    if (c.sourceExists) {
      putFile(from, "new");
    }
    if (c.targetIsFolder) {
      files.createDirectories(to);
    } else {
      putFile(to, "old");
    }
    EXPECT_THROW(files.replaceFile(from, to), FileSystemError);
    EXPECT_EQ(fs::exists(pathOf(from)), c.sourceExists);
    if (c.sourceExists) {
      EXPECT_EQ(contentsOf(from), "new");
    }
    if (c.targetIsFolder) {
      EXPECT_TRUE(fs::is_directory(pathOf(to)));
    } else {
      EXPECT_EQ(contentsOf(to), "old");
    }
  }
}

TEST_F(FileSystemTest, CopyFileReplacesTheTargetAndKeepsTheSource) {
  const std::string original = std::string("{\"a\":\0", 6);
  putFile(at("settings.json"), original);
  putFile(at("settings.json.bak"), "older backup, longer");
  files.copyFile(at("settings.json"), at("settings.json.bak"));
  EXPECT_EQ(contentsOf(at("settings.json.bak")), original);
  EXPECT_EQ(contentsOf(at("settings.json")), original);
  EXPECT_THROW(files.copyFile(at("missing"), at("copy")), FileSystemError);
}

TEST_F(FileSystemTest, StatusGivesSizeAndLocalModifiedTimeInWholeMilliseconds) {
  struct Case {
    std::int64_t seconds;
    std::int64_t nanoseconds;
    std::int64_t expectedMicroseconds;
  };
  const std::vector<Case> cases = {
      {1'700'000'000, 123'456'700, 1'700'000'000'123'000},
      {1'700'000'000, 999'999'900, 1'700'000'000'999'000},
      {0, 0, 0},              // the epoch itself is still a local time, not "not found"
      {-2, 900, -2'000'000},  // before 1970: down to the millisecond, not towards zero
  };
  const std::string path = at("report.xlsx");
  putFile(path, "12345");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s " << c.nanoseconds << " ns");
    setModifiedTime(path, c.seconds, c.nanoseconds);
    EXPECT_EQ(files.queryStatus(path), (FileStatus{DateTime(c.expectedMicroseconds, false), 5}));
  }
}

TEST_F(FileSystemTest, StatusSizeIsSixtyFourBit) {
  const std::string path = at("large.bin");
  putFile(path, "");
  const std::int64_t size = (std::int64_t{5} << 30) + 3;  // beyond 32 bits
  setSize(path, size);
  EXPECT_EQ(files.queryStatus(path).size, size);
}

TEST_F(FileSystemTest, StatusOfWhatIsNoReachableFileIsNotFound) {
  const std::string sep(files.separator());
  putFile(at("file"), "x");
  files.createDirectories(at("folder"));
  std::vector<std::string> paths = {
      at("missing.xlsx"), at("missing folder") + sep + "report.xlsx",
      at("file") + sep + "below.xlsx",  // a file used as a folder
      at("folder"),                     // a folder is no watched file
  };
#ifdef _WIN32
  // A name Windows rejects (bad characters, a name over 255 units) is an error instead; see below.
  paths.push_back("\\\\nonexistent-host\\share\\x.txt");
#else
  paths.push_back(at(std::string(300, 'n')));  // a name longer than the system allows
#endif
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(files.queryStatus(path), kNotFound);
  }
}

TEST_F(FileSystemTest, EveryCallWorksOnAPathOverThreeHundredUnitsLong) {
  const std::string sep(files.separator());
  const std::string folder = longFolder();
  const std::string path = folder + sep + "\xE5\xA0\xB1\xE5\x91\x8A.xlsx";  // 報告.xlsx
  ASSERT_GT(pathOf(path).u16string().size(), 300u);

  files.createDirectories(folder);
  EXPECT_FALSE(files.fileExists(path));
  EXPECT_EQ(files.fileStamp(path), std::nullopt);
  EXPECT_EQ(files.queryStatus(path), kNotFound);

  files.writeFileFlushed(path, "first version");
  files.writeFileFlushed(path + ".tmp", "second");
  files.replaceFile(path + ".tmp", path);
  EXPECT_TRUE(files.fileExists(path));
  EXPECT_FALSE(files.fileExists(path + ".tmp"));
  EXPECT_EQ(files.readFile(path), "second");

  setModifiedTime(path, 1'700'000'000, 250'000'000);
  EXPECT_EQ(files.queryStatus(path), (FileStatus{DateTime(1'700'000'000'250'000, false), 6}));
  const std::optional<FileStamp> stamp = files.fileStamp(path);
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(stamp->size, 6);

  files.copyFile(path, path + ".bak");
  EXPECT_EQ(files.readFile(path + ".bak"), "second");
  { const auto lock = files.lockExclusive(path + ".lock", std::chrono::seconds(1)); }
  EXPECT_TRUE(files.fileExists(path + ".lock"));
}

TEST_F(FileSystemTest, ALongPathIsResolvedBeforeUse) {
  // Spellings of one long path: each must reach the same file, also where the system is handed
  // the path in a form it does not normalise itself.
  const std::string sep(files.separator());
  const std::string folder = longFolder();
  const std::string last = std::string(50, 'e') + "\xE5\x85\xB1\xE6\x9C\x89";
  const std::string parent = folder.substr(0, folder.size() - last.size() - sep.size());
  const std::string path = folder + sep + "report.xlsx";
  files.createDirectories(folder);
  files.writeFileFlushed(path, "x");
  const std::optional<FileStamp> stamp = files.fileStamp(path);
  ASSERT_TRUE(stamp.has_value());

  std::vector<std::string> spellings = {
      parent + sep + "." + sep + last + sep + "report.xlsx",
      parent + sep + last + sep + ".." + sep + last + sep + "report.xlsx",
  };
#ifdef _WIN32
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  spellings.push_back(slashed);
  spellings.push_back("\\\\?\\" + path);
#endif
  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    EXPECT_TRUE(files.fileExists(spelling));
    EXPECT_EQ(files.fileStamp(spelling), stamp);
    EXPECT_EQ(files.queryStatus(spelling).size, 1);
    EXPECT_EQ(files.readFile(spelling), "x");
  }

  // Relative to the current folder, which is short while the path below it is long.
  const fs::path previous = fs::current_path();
  fs::current_path(pathOf(at("")));
  const std::string relative = folder.substr(at("").size()) + sep + "report.xlsx";
  EXPECT_EQ(files.fileStamp(relative), stamp);
  files.createDirectories(folder.substr(at("").size()) + sep + "below");
  fs::current_path(previous);
  EXPECT_TRUE(isFolder(folder + sep + "below"));
}

TEST_F(FileSystemTest, AFileRenamedOverThePathHasANewStampEvenWithTheSameBytesAndTime) {
  const std::string path = at("settings.json");
  putFile(path, "{}");
  setModifiedTime(path, 1'700'000'000, 0);
  const std::optional<FileStamp> before = files.fileStamp(path);
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(files.fileStamp(path), before);  // an untouched file keeps its stamp

  putFile(at("settings.json.tmp"), "{}");
  setModifiedTime(at("settings.json.tmp"), 1'700'000'000, 0);
  files.replaceFile(at("settings.json.tmp"), path);
  const std::optional<FileStamp> after = files.fileStamp(path);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->size, before->size);
  EXPECT_EQ(after->modified, before->modified);
  EXPECT_NE(after, before);
}

TEST_F(FileSystemTest, OnlyAMissingFileOrFolderIsAbsent) {
  const std::string sep(files.separator());
  putFile(at("file"), "x");
  for (const std::string& path : {at("missing.json"), at("missing folder") + sep + "settings.json",
                                  longFolder() + sep + "settings.json"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(files.fileExists(path));
    EXPECT_EQ(files.fileStamp(path), std::nullopt);
    EXPECT_EQ(files.queryStatus(path), kNotFound);
  }
#ifdef _WIN32
  // A server that cannot be reached says nothing about the file: the strict calls throw, while
  // the watched file's status is "not found" as for any file out of reach. (Wine answers
  // ERROR_BAD_DEV_TYPE, Windows ERROR_BAD_NETPATH.)
  const std::vector<std::string> unreachable = {
      "\\\\nosuchserver\\share\\x",
      "\\\\?\\UNC\\nosuchserver\\share\\x",
      "\\\\nosuchserver\\share\\" + std::string(100, 'x') + "\\" + std::string(100, 'y') + "\\" +
          std::string(100, 'z') + "\\report.xlsx",
  };
  for (const std::string& path : unreachable) {
    SCOPED_TRACE(path);
    EXPECT_THROW(files.fileExists(path), FileSystemError);
    EXPECT_THROW(files.fileStamp(path), FileSystemError);
    EXPECT_EQ(files.queryStatus(path), kNotFound);
  }
#endif
}

// A lock limit no test reaches: for locks that must be waited for and taken.
constexpr std::chrono::milliseconds kNoHurry = std::chrono::seconds(60);

TEST_F(FileSystemTest, ASecondLockWaitsUntilTheFirstIsReleased) {
  const std::string path = at("settings.json.lock");
  std::unique_ptr<tallowin::app::FileLock> first = files.lockExclusive(path, kNoHurry);
  std::atomic<bool> firstReleased{false};
  std::promise<bool> secondTaken;  // with whether the first had been released by then
  std::future<bool> taken = secondTaken.get_future();
  std::thread second([&] {
    try {
      const auto lock = files.lockExclusive(path, kNoHurry);
      secondTaken.set_value(firstReleased.load());
    } catch (...) {
      secondTaken.set_exception(std::current_exception());
    }
  });
  // Time for a lock that does not wait to be taken; a correct one is not taken however long.
  EXPECT_EQ(taken.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  firstReleased = true;
  first.reset();
  EXPECT_TRUE(taken.get());
  second.join();
}

TEST_F(FileSystemTest, ALockHeldByAnotherProcessIsWaitedForOnlyUpToTheLimit) {
  const std::string path = at("settings.json.lock");
  LockHolderProcess otherCopy(path);
  ASSERT_TRUE(otherCopy.holding());
  constexpr std::chrono::milliseconds kLimit(200);
  const auto began = std::chrono::steady_clock::now();
  auto attempt = std::async(std::launch::async, [&] { return files.lockExclusive(path, kLimit); });
  // Without a limit the wait would last as long as the other process holds on: it is let go
  // after a generous while so the test can end.
  const bool ended = attempt.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  const auto waited = std::chrono::steady_clock::now() - began;
  if (!ended) {
    otherCopy.letGo();
  }
  ASSERT_TRUE(ended) << "the lock was still waited for after 20 s";
  EXPECT_THROW(attempt.get(), FileSystemError);
  EXPECT_GE(waited, kLimit);

  // Once the other process has let go, the lock is there to take.
  otherCopy.letGo();
  EXPECT_NO_THROW(files.lockExclusive(path, kLimit));
}

#ifdef _WIN32

TEST_F(FileSystemTest, CreateDirectoriesLeavesRootsAlone) {
  // Forward slashes and the long-path prefix: the drive or share part is never created.
  const std::string base = at("roots");
  std::string slashed = base + "/x/y";
  files.createDirectories(slashed);
  EXPECT_TRUE(fs::is_directory(pathOf(base + "\\x\\y")));
  files.createDirectories("\\\\?\\" + base + "\\long\\path");
  EXPECT_TRUE(fs::is_directory(pathOf(base + "\\long\\path")));
  // A share that does not exist cannot be created: the call fails, it does not try the server.
  EXPECT_THROW(files.createDirectories("\\\\nonexistent-host\\share\\Tallowin"), FileSystemError);
}

TEST_F(FileSystemTest, ANameWindowsRejectsIsAnErrorNotAMissingFile) {
  files.createDirectories(longFolder());
  const std::vector<std::string> paths = {
      "C:\\a<b>.txt",
      "C:\\a|b.txt",
      at("bad<name>?.txt"),
      at("say \"hi\".txt"),
      longFolder() + "\\a<b>.txt",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_THROW(files.queryStatus(path), FileSystemError);
    EXPECT_THROW(files.fileExists(path), FileSystemError);
    EXPECT_THROW(files.fileStamp(path), FileSystemError);
  }
}

TEST_F(FileSystemTest, ALockedFileIsAFileSystemErrorNotAMissingFile) {
  const std::string path = at("locked.json");
  putFile(path, "{}");
  HANDLE held = ::CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  try {
    files.readFile(path);
    ADD_FAILURE() << "reading a locked file succeeded";
  } catch (const FileSystemError& error) {
    EXPECT_EQ(error.code, ERROR_SHARING_VIOLATION);
    EXPECT_NE(std::string(error.what()).find("locked.json"), std::string::npos) << error.what();
  }
  EXPECT_THROW(files.writeFileFlushed(path, "x"), FileSystemError);
  // Looking at the file needs no access to its contents: a writer that shares nothing (another
  // copy saving) does not hide it.
  EXPECT_TRUE(files.fileExists(path));
  EXPECT_TRUE(files.fileStamp(path).has_value());
  EXPECT_EQ(files.queryStatus(path).size, 2);
  ::CloseHandle(held);
  EXPECT_EQ(contentsOf(path), "{}");
}

#else

TEST_F(FileSystemTest, StatusBehindAFolderWithoutAccessIsAFileSystemError) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root is never denied access";
  }
  files.createDirectories(at("closed"));
  putFile(at("closed/report.xlsx"), "x");
  ASSERT_EQ(::chmod(at("closed").c_str(), 0), 0);
  try {
    files.queryStatus(at("closed/report.xlsx"));
    ADD_FAILURE() << "no error";
  } catch (const FileSystemError& error) {
    EXPECT_EQ(error.code, EACCES);
  }
  ::chmod(at("closed").c_str(), 0755);
}

#endif
