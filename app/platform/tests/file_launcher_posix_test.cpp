// Opening files through a stand-in xdg-open that records the arguments it was given.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/file_launcher.h"
#include "app/tests/temporary_folder.h"

using tallowin::app::openInBackground;
using tallowin::app::openWithAssociatedProgram;

namespace {

namespace fs = std::filesystem;

constexpr char kEndOfRun[] = "\x1e end of run";

// Replaces PATH for the test's duration.
class PathOverride {
 public:
  explicit PathOverride(const std::string& value) {
    if (const char* old = ::getenv("PATH")) {
      old_ = old;
    }
    ::setenv("PATH", value.c_str(), 1);
  }
  PathOverride(const PathOverride&) = delete;
  PathOverride& operator=(const PathOverride&) = delete;
  ~PathOverride() {
    if (old_) {
      ::setenv("PATH", old_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

 private:
  std::optional<std::string> old_;
};

class OpenWithAssociatedProgram : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(tools_);
    writeOpener("");
  }

  // The stand-in xdg-open: runs `first` (shell commands), then logs its arguments and the end of
  // its run.
  void writeOpener(const std::string& first) const {
    const fs::path script = tools_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                          << first
                          << "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done >> '"
                          << log_.string() << "'\n"
                          << "printf '%s\\n' '" << kEndOfRun << "' >> '" << log_.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
  }

  // The arguments of each finished run, in order.
  std::vector<std::vector<std::string>> runs() const {
    std::vector<std::vector<std::string>> out(1);
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      if (line == kEndOfRun) {
        out.emplace_back();
      } else {
        out.back().push_back(line);
      }
    }
    out.pop_back();  // the run still being written, if any
    return out;
  }

  // Polls until `count` runs have finished; the launched process runs on its own.
  bool waitForRuns(std::size_t count) const {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (runs().size() < count) {
      if (std::chrono::steady_clock::now() > giveUp) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  TemporaryFolder folder_;
  fs::path tools_ = folder_.path() / "bin";
  fs::path log_ = folder_.path() / "runs.log";
};

TEST_F(OpenWithAssociatedProgram, PassesThePathAsOneUninterpretedArgument) {
  const std::string dir = folder_.path().string();
  const std::vector<std::string> paths = {
      dir + "/report with spaces.txt",
      dir + "/say \"hello\" and 'bye'.txt",
      dir + "/a & b ; c | d > e.txt",
      dir + "/$(touch pwned).txt",
      "$(touch pwned)",
      dir + "/`touch pwned`.txt",
      "`touch pwned`",
      "--help",
      "-",
      dir + "/$HOME ${PATH} *.txt",
      dir + "/日本語のファイル名.txt",
  };
  ASSERT_FALSE(fs::exists("pwned"));
  // The system's tools stay reachable after the stand-in, so that a command line wrongly handed to
  // a shell would run its commands and leave the file behind.
  const char* systemPath = ::getenv("PATH");
  PathOverride path(tools_.string() + ":" + (systemPath ? systemPath : "/usr/bin:/bin"));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    ASSERT_TRUE(openWithAssociatedProgram(paths[i]));
    ASSERT_TRUE(waitForRuns(i + 1));
    EXPECT_EQ(runs()[i], std::vector<std::string>{paths[i]});
  }
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(folder_.path() / "pwned"));
  EXPECT_FALSE(fs::exists(tools_ / "pwned"));
}

TEST_F(OpenWithAssociatedProgram, InBackgroundReturnsBeforeTheOpenerHasFinished) {
  // The stand-in waits until the test opens a gate, which it does only once the call is back: a
  // call that waited for the opener would never return.
  const fs::path gate = folder_.path() / "gate";
  writeOpener("while [ ! -e '" + gate.string() + "' ]; do sleep 0.01; done\n");
  const char* systemPath = ::getenv("PATH");
  PathOverride path(tools_.string() + ":" + (systemPath ? systemPath : "/usr/bin:/bin"));
  const std::string file = folder_.path().string() + "/報告 & $(x).txt";

  openInBackground(file);
  EXPECT_TRUE(runs().empty());
  std::ofstream(gate).close();
  ASSERT_TRUE(waitForRuns(1));
  EXPECT_EQ(runs(), (std::vector<std::vector<std::string>>{{file}}));
}

TEST_F(OpenWithAssociatedProgram, RefusesWhatItCannotStart) {
  PathOverride path((folder_.path() / "no such folder").string());
  EXPECT_FALSE(openWithAssociatedProgram((folder_.path() / "file.txt").string()));
  PathOverride withTool(tools_.string());
  EXPECT_FALSE(openWithAssociatedProgram(""));
  EXPECT_FALSE(fs::exists(log_));
}

}  // namespace
