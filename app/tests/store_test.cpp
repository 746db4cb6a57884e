// The settings store: where the file lives, lenient reading, and writing through a temporary file.

#include "app/watch/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/tests/local_app_data_folder.h"
#include "app/tests/utf8_paths.h"
#include "runtime/tests/test_support.h"
#include "runtime/virtual_loop.h"
#include "runtime/worker_pool.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

using tallowin::app::DateTime;
using tallowin::app::encodeCompact;
using tallowin::app::FileStatus;
using tallowin::app::FileSystem;
using tallowin::app::FileSystemError;
using tallowin::app::Json;
using tallowin::app::parseSettingsText;
using tallowin::app::Store;
using tallowin::app::systemFileSystem;
using tallowin::runtime::Task;
using tallowin::runtime::VirtualLoop;
using tallowin::runtime::WorkerPool;

namespace {

namespace fs = std::filesystem;

bool exists(const std::string& path) {
  return fs::exists(pathOf(path));
}

// Reads in binary mode, so the tests compare exact bytes, with no line-end conversion on Windows.
// A file that cannot be opened reads as an empty string.
std::string contentsOf(const std::string& path) {
  std::ifstream in(pathOf(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first, so a test can place a settings file before the store has made
// its folder. The stream closes on return, which puts the bytes in the file before the store looks
// at it.
void putFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(pathOf(path).parent_path());
  std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The machine's file system with its own environment, a chosen separator, a record of the calls
// that change the disk, and failures on request. Called from worker threads.
class TestFileSystem final : public FileSystem {
 public:
  explicit TestFileSystem(std::string separator) : separator_(std::move(separator)) {}

  // Configuration: set before the store runs.
  std::map<std::string, std::string> environment;
  // Without a value the fallback folder is unknown; the location tests use this together with a
  // missing LOCALAPPDATA to leave the store with no place at all.
  std::optional<std::string> applicationData;
  bool touchDisk = true;  // false: folders are only recorded, never created

  // The next `count` calls of the operation fail with a FileSystemError.
  void fail(const std::string& operation, int count = 1) {
    std::lock_guard lock(mutex_);
    // Counts add up: two calls of fail for the same operation make its next two calls throw. The
    // name must match the string that the override passes to check or enter.
    failures_[operation] += count;
  }
  // "operation path" for each call that changes the disk, in call order; writes add their text.
  std::vector<std::string> calls() const {
    // The copy is made under the lock, so a test can walk the list while worker threads go on
    // adding to the record.
    std::lock_guard lock(mutex_);
    return calls_;
  }

  std::string_view separator() const override { return separator_; }
  // Tells an unset variable (no value) from one set to an empty string. The location case
  // "LOCALAPPDATA empty wins" depends on that difference.
  std::optional<std::string> environmentVariable(const std::string& name) const override {
    const auto found = environment.find(name);
    return found == environment.end() ? std::nullopt : std::optional(found->second);
  }
  std::optional<std::string> applicationDataFolder() const override { return applicationData; }

  // The call is recorded and may fail on purpose before the disk is touched. With touchDisk off it
  // ends there, so made-up Windows paths leave no folders on the test machine.
  void createDirectories(const std::string& path) override {
    enter("createDirectories", path);
    if (touchDisk) {
      real().createDirectories(path);
    }
  }
  // Like the other calls that go straight to check, this one can be made to fail but is not
  // recorded. Taking the lock is also left out, so expected call lists hold just folder, write,
  // replace and copy steps.
  bool fileExists(const std::string& path) override {
    check("fileExists");
    return real().fileExists(path);
  }
  std::optional<tallowin::app::FileStamp> fileStamp(const std::string& path) override {
    check("fileStamp");
    return real().fileStamp(path);
  }
  std::unique_ptr<tallowin::app::FileLock> lockExclusive(const std::string& path,
                                                         std::chrono::milliseconds limit) override {
    check("lockExclusive");
    return real().lockExclusive(path, limit);
  }
  std::string readFile(const std::string& path) override {
    check("readFile");
    return real().readFile(path);
  }
  void writeFileFlushed(const std::string& path, std::string_view bytes) override {
    enter("writeFileFlushed", path + " " + std::string(bytes));
    real().writeFileFlushed(path, bytes);
  }
  // A failure on purpose is thrown before the real replacement, so both files stay as they were:
  // the old settings under their name and the new text in the temporary file.
  void replaceFile(const std::string& from, const std::string& to) override {
    enter("replaceFile", from + " " + to);
    real().replaceFile(from, to);
  }
  void copyFile(const std::string& from, const std::string& to) override {
    enter("copyFile", from + " " + to);
    real().copyFile(from, to);
  }
  FileStatus queryStatus(const std::string& path) override { return real().queryStatus(path); }

 private:
  static FileSystem& real() { return systemFileSystem(); }

  // Records first and checks afterwards, so a call that fails on purpose still appears in calls().
  // The inner block gives the mutex back before check takes it again; std::mutex is not recursive,
  // so holding it across that call would hang.
  void enter(const std::string& operation, const std::string& detail) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(operation + " " + detail);
    }
    check(operation);
  }
  // Uses up one planned failure per call. After fail("replaceFile") the count is 1: the first call
  // lowers it to 0 and throws, the second finds 0 and goes through.
  void check(const std::string& operation) {
    std::lock_guard lock(mutex_);
    if (auto found = failures_.find(operation); found != failures_.end() && found->second > 0) {
      --found->second;
      throw FileSystemError(operation + " failed on purpose", 5);
    }
  }

  std::string separator_;
  // Mutable because calls() is const and still has to lock.
  mutable std::mutex mutex_;
  std::map<std::string, int> failures_;
  std::vector<std::string> calls_;
};

// A store on a virtual loop over a fresh LOCALAPPDATA folder.
class StoreTest : public ::testing::Test {
 protected:
  // The members, store included, are already built when this body runs, so LOCALAPPDATA has to be
  // set here, before a test makes its first load or save. The random folder name keeps runs from
  // sharing files.
  StoreTest() {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("tallowin-store-" + std::to_string(random()));
    fs::create_directories(root_);
    files.environment["LOCALAPPDATA"] = utf8(root_);
    const std::string sep(systemFileSystem().separator());
    // Spells out the paths the tests expect, with the same separator that files gives the store.
    // Calls are compared as text, so a different separator would break the comparisons even where
    // the system accepts both.
    folder = utf8(root_) + sep + "Tallowin";
    settings = folder + sep + "settings.json";
    temporary = settings + ".tmp";
    backup = settings + ".bak";
  }
  ~StoreTest() override {
    // With an error code, a folder that cannot be removed does not throw out of the destructor,
    // which would end the whole test program.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Runs the task to its end on the loop and gives its result (or throws its failure).
  template <typename T>
  T finish(Task<T> task) {
    // EXPECT instead of ASSERT, because ASSERT returns without a value and does not compile in a
    // function that has a result. The return below also serves Task<void>, since a void expression
    // may be returned from a void function.
    EXPECT_TRUE(loop.runUntil([&] { return task.done(); }));
    return resultOf(task);
  }

  Json load() { return finish(store.load()); }
  void save(const Json& document) { finish(store.save(document)); }

  // Names in the settings folder, but for the lock file that every save takes.
  std::set<std::string> folderContents() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(pathOf(folder))) {
      names.insert(utf8(entry.path().filename()));
    }
    names.erase("settings.json.lock");
    return names;
  }

  // The order matters: store is built from loop, workers and files, so it stands after them and is
  // destroyed before them.
  TestFileSystem files{std::string(systemFileSystem().separator())};
  VirtualLoop loop;
  WorkerPool workers{2};
  Store store{loop, workers, files};
  std::string folder, settings, temporary, backup;

 private:
  fs::path root_;
};

// A raw string, so the backslashes are JSON escapes: four of them stand for the two that begin a
// share path. The non-ASCII names and the key order let the byte comparisons catch a changed
// encoding or sorted keys.
const Json kDocument = Json::parse(
    R"({"interval":30,"sound":false,"targets":[{"path":"\\\\srv\\共有\\報告.xlsx","enabled":true,)"
    R"("modified":"2024-05-01T09:30:00.123","size":2048}]})");

}  // namespace

TEST(StoreLocation, JoinsTheBaseFolderPlainlyAndCreatesTheSettingsFolder) {
  struct Case {
    const char* name;
    std::optional<std::string> localAppData;
    std::optional<std::string> applicationData;
    std::string expected;  // empty: no location at all
  };
  // Expected paths are plain joins of base, separator and names. "D:\data\" already ends in a
  // separator and so gets a doubled one, and an empty base gives a path that starts with the
  // separator, although an application data folder is known.
  const std::vector<Case> cases = {
      {"LOCALAPPDATA set", "C:\\Users\\u\\AppData\\Local", "C:\\Other",
       "C:\\Users\\u\\AppData\\Local\\Tallowin\\settings.json"},
      {"LOCALAPPDATA absent", std::nullopt, "C:\\Users\\u\\AppData\\Local",
       "C:\\Users\\u\\AppData\\Local\\Tallowin\\settings.json"},
      {"LOCALAPPDATA empty wins", "", "C:\\Other", "\\Tallowin\\settings.json"},
      {"no normalising", "D:\\data\\", std::nullopt, "D:\\data\\\\Tallowin\\settings.json"},
      {"nothing known", std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fixed backslash makes the Windows paths in the table come out the same on each platform
    // the test runs on.
    TestFileSystem files("\\");
    files.touchDisk = false;
    if (c.localAppData) {
      files.environment["LOCALAPPDATA"] = *c.localAppData;
    }
    files.applicationData = c.applicationData;
    VirtualLoop loop;
    WorkerPool workers(1);
    Store store(loop, workers, files);

    Task<std::string> file = store.file();
    ASSERT_TRUE(loop.runUntil([&] { return file.done(); }));
    if (c.expected.empty()) {
      EXPECT_ANY_THROW(resultOf(file));
      EXPECT_TRUE(files.calls().empty());
      // The same store that could not name its file still loads, as an empty object: a missing
      // location fails file() but not load().
      Task<Json> loaded = store.load();
      ASSERT_TRUE(loop.runUntil([&] { return loaded.done(); }));
      EXPECT_EQ(resultOf(loaded), Json::object());
      continue;
    }
    EXPECT_EQ(resultOf(file), c.expected);
    // Cuts the file name off to get the folder: "\Tallowin\settings.json" becomes "\Tallowin". The
    // exact comparison below also shows that asking for the location creates the folder once and
    // changes nothing else.
    const std::string folder = c.expected.substr(0, c.expected.rfind("\\settings.json"));
    EXPECT_EQ(files.calls(), std::vector<std::string>{"createDirectories " + folder});
  }
}

TEST(StoreLocation, UsesTheProcessLocalAppDataOnTheRealDisk) {
  // Stands before the store so that the folder is in place when the store works out its location,
  // and outlives it to the end of the test.
  LocalAppDataFolder localAppData;
  const std::string sep(systemFileSystem().separator());
  VirtualLoop loop;
  WorkerPool workers(1);
  Store store(loop, workers, systemFileSystem());
  Task<void> saved = store.save(Json{{"interval", 5}});
  ASSERT_TRUE(loop.runUntil([&] { return saved.done(); }));
  EXPECT_NO_THROW(resultOf(saved));
  EXPECT_EQ(contentsOf(localAppData.base() + sep + "Tallowin" + sep + "settings.json"),
            R"({"interval":5})");
}

TEST_F(StoreTest, LoadWithoutAFileGivesAnEmptyObjectAndCreatesNoFile) {
  EXPECT_EQ(load(), Json::object());
  // Load does create the folder, just not the file. Both checks are needed, as folderContents
  // would throw without the folder.
  EXPECT_TRUE(fs::is_directory(pathOf(folder)));
  EXPECT_TRUE(folderContents().empty());
  // Nothing to keep aside at the next save either.
  save(kDocument);
  EXPECT_EQ(folderContents(), std::set<std::string>{"settings.json"});
}

TEST_F(StoreTest, LoadNeverFailsAndOnlyACleanAbsenceGoesUnprotected) {
  // Whenever the folder or the file could not be examined or read, a file may be there: the
  // first save keeps it before replacing it.
  for (const char* failing : {"createDirectories", "fileStamp", "readFile"}) {
    SCOPED_TRACE(failing);
    // A new store for each failing step, so nothing remembered from the round before can cause the
    // backup or prevent it.
    Store fresh{loop, workers, files};
    putFile(settings, "{\"interval\":5}");
    // One failure, used up during load. The save below calls the same operations again and they
    // succeed, so the backup comes from what load remembered.
    files.fail(failing);
    EXPECT_EQ(finish(fresh.load()), Json::object());
    finish(fresh.save(kDocument));
    EXPECT_EQ(contentsOf(backup), "{\"interval\":5}");
    EXPECT_EQ(contentsOf(settings), encodeCompact(kDocument));
    // Removed so that the next round has to make its own copy; the bytes are the same each time,
    // and an old backup would satisfy the check.
    fs::remove(pathOf(backup));
  }
}

TEST_F(StoreTest, AFileThatStillCannotBeReadIsNeverReplaced) {
  putFile(settings, "{\"interval\":5}");
  // Load stops before it has read the file, so the store knows that something may be there but not
  // what it holds.
  files.fail("fileStamp");
  EXPECT_EQ(load(), Json::object());
  files.fail("readFile");  // the copy cannot read it either
  // When the old file cannot be kept, the save fails as a whole instead of replacing it. The duty
  // to keep it lasts, as the second save shows.
  EXPECT_THROW(save(kDocument), FileSystemError);
  EXPECT_EQ(contentsOf(settings), "{\"interval\":5}");
  save(kDocument);  // readable again: kept, then replaced
  EXPECT_EQ(contentsOf(backup), "{\"interval\":5}");
}

TEST_F(StoreTest, ASecondBadStartNeverReplacesTheFirstCopy) {
  // Each round acts as a new start of the program over a damaged file. The texts go to .bak, then
  // .bak2, then nowhere because .bak2 already holds the same bytes, then .bak3.
  for (const char* text : {"first bad", "second bad", "second bad", "third bad"}) {
    Store fresh{loop, workers, files};
    putFile(settings, text);
    EXPECT_EQ(finish(fresh.load()), Json::object());
    finish(fresh.save(kDocument));
  }
  EXPECT_EQ(contentsOf(backup), "first bad");
  EXPECT_EQ(contentsOf(settings + ".bak2"), "second bad");  // kept once, not twice
  EXPECT_EQ(contentsOf(settings + ".bak3"), "third bad");
  EXPECT_EQ(folderContents(), (std::set<std::string>{"settings.json", "settings.json.bak",
                                                     "settings.json.bak2", "settings.json.bak3"}));
}

TEST_F(StoreTest, BytesAfterTheDocumentMakeTheWholeFileUnreadable) {
  const std::string text = std::string("{\"interval\":5}") + '\0' + "{\"targets\":[]}";
  // The explicit length 15 takes in the final zero byte: the object is 14 characters long, and
  // without a length the string would end before the zero. In the text above, adding '\0' as a
  // character does the same job.
  for (const std::string& damaged :
       {text, std::string("{\"interval\":5} {}"), std::string("{\"interval\":5}\0", 15)}) {
    // Clears the way for this round's copy; with an older, different backup present it would go to
    // a numbered name and the check of .bak would fail.
    fs::remove(pathOf(backup));
    putFile(settings, damaged);
    EXPECT_EQ(load(), Json::object());
    save(kDocument);
    EXPECT_EQ(contentsOf(backup), damaged);
  }
}

TEST(SettingsText, NestingDeeperThanAnySettingsFileIsUnreadableWhereverItIs) {
  // Gives balanced brackets, for example "[[]]" for depth 2, so that depth is the one reason to
  // refuse the text.
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  // The larger depth is one at which a parser that calls itself for each level could run out of
  // stack; the text has to be refused without a crash.
  for (const std::string& deep : {nested(100), nested(200000)}) {
    // The brackets stand in a known key, in an unknown key, and inside a string. In the string
    // they are plain characters and must not count as nesting, so that text is accepted at both
    // depths.
    for (const std::string& text :
         {R"({"targets":[{"path":"a","size":)" + deep + "}]}",
          R"({"note":)" + deep + R"(,"targets":[{"path":"a"}]})", R"({"x":")" + deep + R"("})"}) {
      const bool insideAString = text.starts_with(R"({"x")");
      EXPECT_EQ(parseSettingsText(text).has_value(), insideAString);
    }
  }
  // Brackets and an escaped quote inside the path must not upset the depth count. The real nesting
  // is six levels: object, array, object and three arrays.
  EXPECT_TRUE(parseSettingsText(R"({"targets":[{"path":"a]]]]{{{\"","size":[[[1]]]}]})"));
}

TEST_F(StoreTest, ASaveThatWouldChangeNothingWritesNothing) {
  // Counts writes of the temporary file, the step that each real save goes through. It reads the
  // whole record, so later numbers include the earlier writes: 0, 1, 1, 2.
  const auto writes = [&] {
    const auto calls = files.calls();
    return std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
      return call.starts_with("writeFileFlushed");
    });
  };
  putFile(settings, encodeCompact(kDocument));
  EXPECT_EQ(load(), kDocument);
  save(kDocument);  // the same bytes as on disk
  save(kDocument);
  EXPECT_EQ(writes(), 0);

  // Another copy's file is replaced even when its bytes are the same: it is not ours.
  putFile(settings + ".other", encodeCompact(kDocument));
  // Renaming puts a different file under the settings name, whereas putFile on that path would
  // rewrite the one already there. Equal bytes are therefore not enough for the store to skip a
  // save.
  fs::rename(pathOf(settings + ".other"), pathOf(settings));
  save(kDocument);
  EXPECT_EQ(writes(), 1);
  // The store recognises the file it has just written itself, so the count stays at 1.
  save(kDocument);
  EXPECT_EQ(writes(), 1);
  save(Json{{"interval", 5}});
  EXPECT_EQ(writes(), 2);
  EXPECT_EQ(contentsOf(settings), R"({"interval":5})");
}

TEST_F(StoreTest, AnUnreadableFileGivesAnEmptyObjectAndIsKeptAsBackupAtTheNextSave) {
  struct Case {
    const char* name;
    std::string text;
  };
  // "array", "string", "null" and "number" are valid JSON but not objects, and count as unreadable
  // just like broken text. The bytes 0xff and 0xfe cannot occur in UTF-8.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"array", "[]"},
      {"string", "\"x\""},
      {"null", "null"},
      {"number", "42"},
      {"cut off", "{\"interval\":10,\"targets\":["},
      {"trailing comma", "{\"interval\":10,}"},
      {"not UTF-8", "{\"path\":\"\xff\xfe\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(pathOf(backup));
    putFile(settings, c.text);
    EXPECT_EQ(load(), Json::object());
    save(kDocument);
    EXPECT_EQ(contentsOf(backup), c.text);
    EXPECT_EQ(contentsOf(settings), encodeCompact(kDocument));
    // Kept once: a later save leaves the backup alone.
    save(Json{{"interval", 60}});
    EXPECT_EQ(contentsOf(backup), c.text);
  }
}

TEST_F(StoreTest, AValidObjectLoadsWithAllKeysInFileOrder) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;  // compact
  };
  // Unknown keys, null values and the order of keys survive; white space between tokens and a
  // leading byte-order mark do not. Comparing the compact text shows the order, which comparing
  // values might not.
  const std::vector<Case> cases = {
      {"unknown keys kept in order",
       R"({"zeta":1,"targets":[{"size":-1,"path":"a"}],"alpha":{"y":2,"x":null},"interval":10})",
       R"({"zeta":1,"targets":[{"size":-1,"path":"a"}],"alpha":{"y":2,"x":null},"interval":10})"},
      {"white space and non-ASCII", "{ \"path\" : \"\\\\\\\\srv\\\\共有\" ,\n\"sound\":true }\n",
       R"({"path":"\\\\srv\\共有","sound":true})"},
      {"empty object", "{}", "{}"},
      {"byte-order mark", "\xEF\xBB\xBF{\"interval\":5}", R"({"interval":5})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    putFile(settings, c.text);
    EXPECT_EQ(encodeCompact(load()), c.expected);
    // A readable file is not kept aside.
    save(kDocument);
    EXPECT_FALSE(exists(backup));
  }
}

TEST_F(StoreTest, SaveWritesExactlyTheCompactTextAndLeavesNoTemporaryFile) {
  putFile(settings, "previous");
  // Longer than the new document, so a write that did not cut the old file short would leave
  // trailing x characters in the settings.
  putFile(temporary, std::string(500, 'x'));  // left behind by an earlier failed save
  save(kDocument);
  EXPECT_EQ(contentsOf(settings),
            R"({"interval":30,"sound":false,"targets":[{"path":"\\\\srv\\共有\\報告.xlsx",)"
            R"("enabled":true,"modified":"2024-05-01T09:30:00.123","size":2048}]})");
  EXPECT_EQ(folderContents(), std::set<std::string>{"settings.json"});
}

TEST_F(StoreTest, SaveRecreatesAMissingSettingsFolder) {
  save(Json{{"interval", 5}});
  // Takes the folder away after the store has used it once, so the second save passes only if it
  // creates the folder again.
  fs::remove_all(pathOf(folder));
  save(Json{{"interval", 10}});
  EXPECT_EQ(contentsOf(settings), R"({"interval":10})");
}

TEST_F(StoreTest, AFailedStepFailsTheSaveAndLeavesTheSettingsFileAlone) {
  struct Case {
    const char* failing;
    bool temporaryWritten;
  };
  // In the order of the steps of a save. Failures are thrown before the real operation, so the
  // temporary file exists just when the replacement is the step that fails, and then holds the
  // complete new text.
  const std::vector<Case> cases = {
      {"createDirectories", false},
      {"writeFileFlushed", false},
      {"replaceFile", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    // Starts each round without a temporary file, so that the check below speaks of this round's
    // save alone.
    fs::remove(pathOf(temporary));
    putFile(settings, "{\"interval\":10}");
    files.fail(c.failing);
    EXPECT_THROW(save(kDocument), FileSystemError);
    EXPECT_EQ(contentsOf(settings), "{\"interval\":10}");
    EXPECT_EQ(exists(temporary), c.temporaryWritten);
    if (c.temporaryWritten) {
      EXPECT_EQ(contentsOf(temporary), encodeCompact(kDocument));
    }
    // The next save goes through and takes the temporary file with it.
    save(Json{{"interval", 60}});
    EXPECT_EQ(contentsOf(settings), R"({"interval":60})");
    EXPECT_FALSE(exists(temporary));
  }
}

TEST_F(StoreTest, AFailedBackupCopyIsRetriedBeforeTheOriginalIsReplaced) {
  putFile(settings, "not json");
  EXPECT_EQ(load(), Json::object());
  // Load has marked the file to be kept. The failed copy must not clear that mark, or the second
  // save would replace the original with no backup of it.
  files.fail("copyFile");
  EXPECT_THROW(save(kDocument), FileSystemError);
  EXPECT_EQ(contentsOf(settings), "not json");
  save(kDocument);
  EXPECT_EQ(contentsOf(backup), "not json");
  EXPECT_EQ(contentsOf(settings), encodeCompact(kDocument));
}

TEST_F(StoreTest, KeepOriginalOnRequestCopiesEvenAReadableFile) {
  // A valid object whose value has the wrong kind: load hands it over unchanged and sees no reason
  // for a backup. The caller, who understands the values, has to ask for one before saving.
  putFile(settings, R"({"interval":"ten"})");
  EXPECT_EQ(encodeCompact(load()), R"({"interval":"ten"})");
  store.keepOriginalBeforeNextSave();
  save(kDocument);
  EXPECT_EQ(contentsOf(backup), R"({"interval":"ten"})");
}

TEST_F(StoreTest, OverlappingSavesRunInCallOrderAndTheLastDocumentWins) {
  putFile(settings, "{}");
  files.fail("replaceFile");  // the first save fails: the others still get their turn
  Json document = {{"interval", 1}};
  std::vector<Task<void>> saves;
  for (int interval : {1, 2, 3}) {
    document["interval"] = interval;
    // The loop has not run yet, and the next turn changes the same document. Each save must hold
    // its own state from the call, or the three would write the same interval.
    saves.push_back(store.save(document));  // the state at the call
  }
  document["interval"] = 4;  // later changes are not part of any save
  ASSERT_TRUE(loop.runUntil([&] { return saves[0].done() && saves[1].done() && saves[2].done(); }));
  EXPECT_THROW(resultOf(saves[0]), FileSystemError);
  EXPECT_NO_THROW(resultOf(saves[1]));
  EXPECT_NO_THROW(resultOf(saves[2]));
  EXPECT_EQ(contentsOf(settings), R"({"interval":3})");
  EXPECT_FALSE(exists(temporary));

  // Each save ran all its steps before the next one began.
  std::vector<std::string> expected;
  for (int interval : {1, 2, 3}) {
    expected.push_back("createDirectories " + folder);
    expected.push_back("writeFileFlushed " + temporary +
                       " {\"interval\":" + std::to_string(interval) + "}");
    expected.push_back("replaceFile " + temporary + " " + settings);
  }
  EXPECT_EQ(files.calls(), expected);
}

TEST_F(StoreTest, AtTheEndSavesCalledBeforeGoOnAndLaterOnesAreRefused) {
  files.fail("replaceFile");  // an unfinished save that fails has ended all the same
  std::vector<Task<void>> saves;
  for (int interval : {1, 2}) {
    saves.push_back(store.save(Json{{"interval", interval}}));
  }
  // Both saves count from the moment of the call, before the loop has run a single step.
  EXPECT_EQ(store.unfinishedSaves(), 2u);
  store.refuseNewSaves();
  Task<void> late = store.save(Json{{"interval", 3}});
  // A refused save ends within the call itself, with no turn of the loop, and does not raise the
  // count of unfinished saves.
  ASSERT_TRUE(late.done());
  EXPECT_THROW(resultOf(late), tallowin::app::SavingEnded);
  EXPECT_EQ(store.unfinishedSaves(), 2u);
  // Waits on the store's count instead of the tasks, as a program that is closing would. The count
  // reaches 0 although the first save fails, so a failure cannot hold up the end.
  ASSERT_TRUE(loop.runUntil([&] { return store.unfinishedSaves() == 0; }));
  EXPECT_TRUE(saves[0].done() && saves[1].done());
  EXPECT_THROW(resultOf(saves[0]), FileSystemError);
  EXPECT_NO_THROW(resultOf(saves[1]));
  EXPECT_EQ(contentsOf(settings), R"({"interval":2})");
}
