// Savers killed at random moments, one at a time and two at once (two copies of the program
// sharing one settings folder): settings.json is always one complete document that a writer
// saved, and the next start loads it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/crash/saved_documents.h"
#include "app/tests/temporary_folder.h"
#include "app/watch/store.h"
#include "runtime/tests/test_support.h"
#include "runtime/virtual_loop.h"

extern char** environ;

namespace tallowin::crash {
namespace {

namespace fs = std::filesystem;

pid_t startSaver(const std::string& folder, const std::string& name) {
  std::vector<std::string> arguments = {TALLOWIN_STORE_SAVER, folder, name};
  std::vector<char*> argv;
  for (auto& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

void kill(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class StoreCrash : public ::testing::Test {
 protected:
  StoreCrash() { random_.seed(std::random_device()()); }

  // Kills `writers` savers at random moments `rounds` times, checking the file after each round.
  void run(const std::vector<std::string>& writers, int rounds) {
    std::set<std::string> complete = {""};  // no file yet: the first saves may not have landed
    for (const auto& writer : writers) {
      complete.insert(app::encodeCompact(smallDocument(writer)));
      complete.insert(app::encodeCompact(largeDocument(writer)));
    }
    const fs::path settings = folder_.path() / "Tallowin" / "settings.json";
    std::uniform_int_distribution<int> pause(0, 20000);  // microseconds
    int landed = 0;
    for (int round = 0; round < rounds; ++round) {
      // Every other round kills only after a first save has landed; the others from the
      // moment saving begins, when a loaded machine may not land one before the kill.
      const std::string mark = round % 2 == 1 ? "saved-" : "ready-";
      std::vector<pid_t> savers;
      for (const auto& writer : writers) {
        fs::remove(folder_.path() / ("ready-" + writer));
        fs::remove(folder_.path() / ("saved-" + writer));
        savers.push_back(startSaver(folder_.path().string(), writer));
      }
      for (const auto& writer : writers) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(folder_.path() / (mark + writer)) &&
               std::chrono::steady_clock::now() < giveUp) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      }
      // Until each is killed, readers see one complete document at every moment too.
      for (pid_t saver : savers) {
        const auto killAt =
            std::chrono::steady_clock::now() + std::chrono::microseconds(pause(random_));
        while (std::chrono::steady_clock::now() < killAt) {
          const std::string seen = fs::exists(settings) ? contentsOf(settings) : "";
          ASSERT_TRUE(complete.contains(seen)) << "while saving: " << seen.substr(0, 200);
        }
        kill(saver);
      }
      const std::string text = fs::exists(settings) ? contentsOf(settings) : "";
      ASSERT_TRUE(complete.contains(text)) << "round " << round << ": " << text.substr(0, 200);
      landed += text.empty() ? 0 : 1;

      // The next start reads what is there as it is.
      runtime::VirtualLoop loop;
      runtime::WorkerPool workers(runtime::WorkerPool::RunInline{});
      ::setenv("LOCALAPPDATA", folder_.path().c_str(), 1);
      app::Store store(loop, workers, app::systemFileSystem());
      runtime::Task<app::Json> loaded = store.load();
      loop.runUntilIdle();
      ASSERT_TRUE(loaded.done());
      EXPECT_EQ(text.empty() ? "{}" : text, app::encodeCompact(resultOf(loaded)));
    }
    EXPECT_GT(landed, rounds / 2);  // the test did exercise saving
  }

  TemporaryFolder folder_{"tallowin-crash-"};
  std::mt19937 random_;
};

TEST_F(StoreCrash, ASaverKilledAtRandomMomentsAlwaysLeavesOneCompleteDocument) {
  run({"one"}, 200);
}

TEST_F(StoreCrash, TwoCopiesSavingAtOnceNeverTearTheFile) {
  run({"one", "two"}, 120);
}

}  // namespace
}  // namespace tallowin::crash
