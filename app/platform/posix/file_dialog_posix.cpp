// No system open-file dialog outside Windows: every request answers nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/file_dialog.h"

namespace tallowin::app {

namespace {

class NoFileDialog final : public FileDialog {
 public:
  runtime::Task<std::optional<std::vector<std::string>>> chooseFile() override {
    co_return std::nullopt;
  }
};

}  // namespace

std::unique_ptr<FileDialog> makeSystemFileDialog(runtime::Loop&) {
  return std::make_unique<NoFileDialog>();
}

}  // namespace tallowin::app
