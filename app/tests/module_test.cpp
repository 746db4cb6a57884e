// The module's registration step and its entry.
#include "app/module.h"

#include <gtest/gtest.h>

#include <sstream>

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
                             pool,
                             clock,
                             ModuleComponents{notifications, tray, window},
                             testFont(),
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
  MemoryFileSystem fs;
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
