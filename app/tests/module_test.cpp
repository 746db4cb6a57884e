// The module's registration step and its entry.
#include "app/module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <thread>

#include "desktop_fixture.h"
#include "test_time_zone.h"

using namespace tallowin::app;
using namespace tallowin::app::testing;

namespace {

class ModuleTest : public ::testing::Test {
 protected:
  ModuleEnvironment environment() {
    return ModuleEnvironment{loop,
                             pool,
                             saveOnThread ? saveThread : pool,
                             clock,
                             ModuleComponents{notifications, tray, window},
                             testText(),
                             [this] { ++framesScheduled; },
                             {},
                             [this](const std::string& path) { opened.push_back(path); },
                             console,
                             [this]() -> std::unique_ptr<FileDialog> {
                               if (dialogFails) {
                                 throw std::runtime_error("comdlg32 is missing");
                               }
                               return std::make_unique<FakeFileDialog>(loop);
                             },
                             [this]() -> FileSystem& {
                               if (directoriesFail) {
                                 throw std::runtime_error("no known folders");
                               }
                               return fs;
                             }};
  }
  ~ModuleTest() override { loop.shutDown(); }

  Log log;
  tallowin::runtime::VirtualLoop loop;
  tallowin::runtime::LoopWallClock clock{loop, std::chrono::sys_days{}};
  tallowin::runtime::WorkerPool pool{tallowin::runtime::WorkerPool::RunInline{}};
  // The store's own thread, as in the program, for tests of what happens while a save runs.
  tallowin::runtime::WorkerPool saveThread{1, std::chrono::milliseconds(1)};
  bool saveOnThread = false;
  GatedFileSystem fs;
  FakeNotifications notifications{log};
  FakeTray tray{log};
  FakeWindow window{log};
  std::ostringstream console;
  std::vector<std::string> opened;
  int framesScheduled = 0;
  bool dialogFails = false;
  bool directoriesFail = false;
};

}  // namespace

TEST_F(ModuleTest, EntryInitialisesTheWindowSetsUpNotificationsThenShowsTheApplication) {
  Module module(environment());
  module.registerComponents();
  EXPECT_EQ(console.str(), "");
  // A resize before the entry asks for a frame the engine declines: nothing is shown yet.
  module.ui().resize(800, 600, 1);
  ASSERT_EQ(framesScheduled, 1);
  auto entry = module.main();
  loop.runUntilIdle();
  ASSERT_TRUE(entry.done());
  EXPECT_EQ(framesScheduled, 2);  // the application's first frame is asked for anew
  EXPECT_EQ(log, (Log{"window.initialize", "notification.setup ヴェルカノ requireCreate"}));

  // The first frame shows the application and creates the main screen's state, which starts up.
  module.ui().renderFrame();
  loop.runUntilIdle();
  ASSERT_NE(module.home(), nullptr);
  ASSERT_NE(module.home()->state(), nullptr);
  EXPECT_EQ(log.at(2), "tray.addListener");
  EXPECT_EQ(log.at(3), "window.addListener");
  EXPECT_EQ(fs.files.at(MemoryFileSystem::kSettings),
            R"({"interval":10,"sound":true,"targets":[]})");
  module.ui().renderFrame();
  const auto tree = module.ui().semantics();
  EXPECT_EQ(tree.semantics.role, tallowin::ui::Role::Window);
  EXPECT_EQ(tree.semantics.label, "ヴェルカノ");
}

TEST_F(ModuleTest, AFailingStepEndsTheEntryAndNothingIsShown) {
  for (const bool initializeFails : {true, false}) {
    log.clear();
    window.failInitialize = initializeFails;
    notifications.failSetup = !initializeFails;
    Module module(environment());
    module.registerComponents();
    auto entry = module.main();
    loop.runUntilIdle();
    ASSERT_TRUE(entry.done());
    EXPECT_THROW(resultOf(entry), ComponentError);
    EXPECT_EQ(log.size(), initializeFails ? 1u : 2u);
    EXPECT_EQ(module.home(), nullptr);
  }
}

TEST_F(ModuleTest, EachComponentIsRegisteredInItsOwnGuard) {
  struct Case {
    bool dialogFails, directoriesFail;
    int lines;
  };
  for (const Case c : {Case{true, false, 1}, Case{false, true, 1}, Case{true, true, 2}}) {
    console.str("");
    dialogFails = c.dialogFails;
    directoriesFail = c.directoriesFail;
    Module module(environment());
    module.registerComponents();
    const std::string out = console.str();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), c.lines) << out;
    EXPECT_EQ(out.find("file dialog") != std::string::npos, c.dialogFails) << out;
    EXPECT_EQ(out.find("comdlg32 is missing") != std::string::npos, c.dialogFails) << out;
    EXPECT_EQ(out.find("standard directories") != std::string::npos, c.directoriesFail) << out;
    EXPECT_NE(out.find("may not work as expected"), std::string::npos);
  }
}

namespace {

void collectTexts(const tallowin::ui::SemanticNode& node, std::vector<std::string>& out) {
  if (node.semantics.role == tallowin::ui::Role::Text) {
    out.push_back(node.semantics.label);
  }
  for (const auto& child : node.children) {
    collectTexts(child, out);
  }
}

}  // namespace

// When Windows announces that its time zone changed, the screen, and the settings file at the
// next save, show the times in the new zone.
TEST_F(ModuleTest, AnAnnouncedChangeOfZoneRedrawsTheScreenInTheNewZone) {
  ScopedTimeZone zone(kCentralEurope);
  // A watched file that is switched off keeps its stored time; 10:00 UTC.
  const std::string stored =
      R"({"interval":10,"sound":true,"targets":[{"path":"C:\\Share\\a.xlsx","enabled":false,)"
      R"("modified":"2024-07-15T12:00:00.000","size":100}]})";
  fs.files[MemoryFileSystem::kSettings] = stored;
  Module module(environment());
  module.registerComponents();
  module.ui().resize(800, 600, 1);
  auto entry = module.main();
  loop.runUntilIdle();
  ASSERT_TRUE(entry.done());
  module.ui().renderFrame();
  loop.runUntilIdle();
  const auto shownTimes = [&module] {
    module.ui().renderFrame();
    std::vector<std::string> texts;
    collectTexts(module.ui().semantics(), texts);
    std::erase_if(texts, [](const std::string& text) { return !text.starts_with("最終更新"); });
    return texts;
  };
  EXPECT_EQ(shownTimes(), std::vector<std::string>{"最終更新: 2024/07/15 12:00:00"});
  EXPECT_EQ(fs.files.at(MemoryFileSystem::kSettings), stored);

  replaceZoneQuietly(&kJapan);
  const int framesBefore = framesScheduled;
  module.timeZoneChanged();
  EXPECT_EQ(framesScheduled, framesBefore + 1);
  EXPECT_EQ(shownTimes(), std::vector<std::string>{"最終更新: 2024/07/15 19:00:00"});
  loop.advance(std::chrono::seconds(10));
  EXPECT_NE(
      fs.files.at(MemoryFileSystem::kSettings).find(R"("modified":"2024-07-15T19:00:00.000")"),
      std::string::npos);
}

namespace {

// The program ends while saves are under way. The module's end does what TallowinModuleDestroy
// does: finishStartedSaves, then the loop stops. Saves run on a thread of their own.
class ModuleExit : public ModuleTest {
 protected:
  ModuleExit() {
    saveOnThread = true;
    fs.files[MemoryFileSystem::kSettings] =
        R"({"interval":10,"sound":true,"targets":[{"path":"C:\\a.txt","enabled":true},)"
        R"({"path":"C:\\b.txt","enabled":true}]})";
  }
  ~ModuleExit() override {
    // Writes still held are let go; the save thread ends before the files and the module go.
    fs.release();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (saveThread.threadCount() > 0 && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    module.reset();
  }

  // Starts the module and lets its first pass save what it loaded.
  void start() {
    module.emplace(environment());
    module->registerComponents();
    entry = module->main();
    loop.runUntilIdle();
    module->ui().renderFrame();
    state = module->home()->state();
    ASSERT_TRUE(loop.runUntil([&] { return state->timer.active() && !state->busy; }));
    ASSERT_EQ(state->targets.size(), 2u);
    firstSave = settingsFile();
  }

  // Removes the entry with the main screen's delete button, which saves without waiting.
  void removeEntry(const std::string& path) {
    for (const auto& target : state->targets) {
      if (target->path == path) {
        state->remove(target);
        return;
      }
    }
    FAIL() << "no entry " << path;
  }

  // Runs the loop until the save under way is held at its write.
  void untilAWriteIsHeld() {
    ASSERT_TRUE(loop.runUntil([&] { return fs.held() > 0; }));
  }

  bool exit(std::chrono::milliseconds limit) {
    const bool finished = module->finishStartedSaves(
        limit, [&](const std::string& line) { reported.push_back(line); });
    loop.shutDown();
    return finished;
  }

  std::string settingsFile() const {
    const auto found = fs.files.find(MemoryFileSystem::kSettings);
    return found == fs.files.end() ? "" : found->second;
  }
  // The saved document's watched paths, in order.
  std::vector<std::string> savedPaths() const {
    std::vector<std::string> paths;
    const Json document = Json::parse(settingsFile());
    for (const auto& target : document.at("targets")) {
      paths.push_back(target.at("path").get<std::string>());
    }
    return paths;
  }

  std::optional<Module> module;
  tallowin::runtime::Task<void> entry;
  std::shared_ptr<HomeState> state;
  std::string firstSave;
  std::vector<std::string> reported;
};

}  // namespace

TEST_F(ModuleExit, EverySaveStartedBeforeTheExitIsWritten) {
  start();
  fs.holdWrites();
  removeEntry("C:\\a.txt");
  untilAWriteIsHeld();
  // This one waits for its turn behind the held one.
  removeEntry("C:\\b.txt");
  // The write is let go only once the program has begun to end.
  loop.post([this] { fs.release(); });
  EXPECT_TRUE(exit(std::chrono::seconds(20)));
  EXPECT_EQ(settingsFile(), R"({"interval":10,"sound":true,"targets":[]})");
  EXPECT_FALSE(fs.files.contains(std::string(MemoryFileSystem::kSettings) + ".tmp"));
  EXPECT_EQ(reported, std::vector<std::string>{});
}

TEST_F(ModuleExit, NothingNewIsSavedOnceTheExitHasBegun) {
  start();
  fs.holdWrites();
  removeEntry("C:\\a.txt");
  untilAWriteIsHeld();
  // While the exit waits for the started save, a change that would start another.
  loop.post([this] {
    removeEntry("C:\\b.txt");
    fs.release();
  });
  EXPECT_TRUE(exit(std::chrono::seconds(20)));
  EXPECT_EQ(savedPaths(), std::vector<std::string>{"C:\\b.txt"});
}

TEST_F(ModuleExit, AWriteThatNeverEndsIsGivenUpAtTheLimitWithTheOldFileWhole) {
  start();
  fs.holdWrites();
  removeEntry("C:\\a.txt");
  untilAWriteIsHeld();
  removeEntry("C:\\b.txt");
  EXPECT_FALSE(exit(std::chrono::milliseconds(50)));
  EXPECT_EQ(settingsFile(), firstSave);
  EXPECT_EQ(savedPaths(), (std::vector<std::string>{"C:\\a.txt", "C:\\b.txt"}));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("2 settings saves"), std::string::npos) << reported[0];
  EXPECT_NE(reported[0].find("50 ms"), std::string::npos) << reported[0];
}
