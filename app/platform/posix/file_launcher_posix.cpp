// Opening a file with its registered program through xdg-open, started directly (no shell) with
// the path as its only argument.

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "app/file_launcher.h"
#include "runtime/worker_pool.h"

extern char** environ;

namespace tallowin::app {

namespace {

// Collects the child's exit status in the background, so no zombie is left and the caller does
// not wait for the program. Started before the child, so that a thread that cannot be created
// means no child either; it ends at once when handed no child.
class ChildReaper {
 public:
  ChildReaper() {
    std::thread([child = promise_.get_future()]() mutable {
      const pid_t pid = child.get();
      if (pid <= 0) {
        return;
      }
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;
  ~ChildReaper() {
    if (!handedOver_) {
      promise_.set_value(0);
    }
  }

  void reap(pid_t pid) {
    promise_.set_value(pid);
    handedOver_ = true;
  }

 private:
  std::promise<pid_t> promise_;
  bool handedOver_ = false;
};

}  // namespace

bool openWithAssociatedProgram(const std::string& path) {
  if (path.empty()) {
    return false;
  }
  std::string program = "xdg-open";
  std::string argument = path;
  char* arguments[] = {program.data(), argument.data(), nullptr};
  try {
    ChildReaper reaper;
    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) {
      return false;
    }
    reaper.reap(child);
    return true;
  } catch (const std::system_error&) {
    // No thread to reap the child: better not to start it.
    return false;
  }
}

void openInBackground(const std::string& path) {
  try {
    runtime::startDetachedThread([path] {
      try {
        openWithAssociatedProgram(path);
      } catch (...) {
        // Out of memory on the way: a plain thread would end the process with the exception.
      }
    });
  } catch (...) {
    // No thread (or no memory for the path's copy): the click opens nothing.
  }
}

}  // namespace tallowin::app
