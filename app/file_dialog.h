#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/loop.h"
#include "runtime/task.h"

namespace tallowin::app {

// The system's open-file dialog. It runs apart from the loop; the caller waits without blocking.
class FileDialog {
 public:
  virtual ~FileDialog() = default;
  // The chosen files' full paths (UTF-8); nothing when the user cancelled or the dialog failed.
  virtual runtime::Task<std::optional<std::vector<std::string>>> chooseFile() = 0;
};

// A dialog that never offers a file: where the system has none, or it could not be set up.
class NoFileDialog final : public FileDialog {
 public:
  runtime::Task<std::optional<std::vector<std::string>>> chooseFile() override {
    co_return std::nullopt;
  }
};

// Windows: the common open-file dialog on a thread of its own. Elsewhere there is no system
// dialog: it always answers nothing.
std::unique_ptr<FileDialog> makeSystemFileDialog(runtime::Loop& loop);

}  // namespace tallowin::app
