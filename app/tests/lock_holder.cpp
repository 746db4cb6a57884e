// Holds a lock file as another copy of the program holds the settings lock while it saves, for
// tests that must meet a lock held by another process: takes the lock on the file named by its
// argument, says so by creating "<file>.held", and lets go, by ending, once "<file>.release"
// appears (or after a minute, should the test be gone). Usage: settings_lock_holder LOCKFILE
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/watch/file_system.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  const std::string path = argv[1];
  const auto lock = tallowin::app::systemFileSystem().lockExclusive(path, std::chrono::seconds(30));
  std::ofstream(path + ".held") << "held";
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!std::filesystem::exists(path + ".release") && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}
