/*
 * Starts a helper process and steers it through two marker files beside the lock file: the helper
 * creates ".held" once it has the lock and ends when ".release" appears. Construction blocks until
 * the first marker shows, the helper ends or 30 seconds pass, so a test checks holding() before it
 * relies on the lock. letGo(), which the destructor also runs, writes the second marker and waits
 * for the end. The Windows and POSIX branches supply their own start(), running() and
 * waitForEnd().
 */
#pragma once

// Another process that holds a lock file (settings_lock_holder beside the test program), as
// another copy of the program holds the settings lock. Paths are plain ASCII (the temporary
// folder's), as the helper takes them from its command line.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

class LockHolderProcess {
 public:
  // Starts the helper and waits until it holds the lock on `lockPath`.
  explicit LockHolderProcess(std::string lockPath) : path_(std::move(lockPath)) {
    // A leftover ".held" would end the wait below too early, and a leftover ".release" would make
    // the new helper let go at once.
    std::filesystem::remove(path_ + ".held");
    std::filesystem::remove(path_ + ".release");
    start();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (running() && !std::filesystem::exists(path_ + ".held") &&
           std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // A copy would wait for, and clean up, the same process twice.
  LockHolderProcess(const LockHolderProcess&) = delete;
  LockHolderProcess& operator=(const LockHolderProcess&) = delete;
  ~LockHolderProcess() { letGo(); }

  // The marker outlives the helper, so the file alone does not prove that the lock is held.
  bool holding() const { return running() && std::filesystem::exists(path_ + ".held"); }

  // Tells the helper to let go and waits until it has ended, and with it its lock.
  void letGo() {
    if (!started_) {
      return;
    }
    std::ofstream(path_ + ".release") << "release";
    waitForEnd();
    // Makes a later call, such as the destructor's, return at once.
    started_ = false;
  }

 private:
  static std::filesystem::path besideTestProgram() {
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(std::wstring(self, length)).parent_path() /
           TALLOWIN_LOCK_HOLDER_NAME;
#else
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() /
           TALLOWIN_LOCK_HOLDER_NAME;
#endif
  }

#ifdef _WIN32
  void start() {
    // The quotes keep a path with spaces as one argument.
    std::wstring commandLine = L"\"" + besideTestProgram().wstring() + L"\" \"" +
                               std::filesystem::path(path_).wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                         nullptr, nullptr, &startup, &process)) {
      ::CloseHandle(process.hThread);
      process_ = process.hProcess;
      started_ = true;
    }
  }
  bool running() const {
    return started_ && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
  }
  void waitForEnd() {
    if (::WaitForSingleObject(process_, 30000) != WAIT_OBJECT_0) {
      ::TerminateProcess(process_, 1);
      ::WaitForSingleObject(process_, INFINITE);
    }
    ::CloseHandle(process_);
  }
  HANDLE process_ = nullptr;
#else
  void start() {
    std::string program = besideTestProgram().string();
    std::string argument = path_;
    char* argv[] = {program.data(), argument.data(), nullptr};
    started_ = ::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) == 0;
  }
  bool running() const {
    if (!started_ || ended_) {
      return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has now reaped the child, so its id may be reused; this flag keeps later calls
      // from waiting on it or killing it.
      ended_ = true;
      return false;
    }
    return true;
  }
  void waitForEnd() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (running() && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (running()) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  pid_t pid_ = 0;
  mutable bool ended_ = false;
#endif

  std::string path_;
  bool started_ = false;
};
