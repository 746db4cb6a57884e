// No system open-file dialog outside Windows: every request answers nothing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/file_dialog.h"

namespace tallowin::app {

std::unique_ptr<FileDialog> makeSystemFileDialog(runtime::Loop&) {
  return std::make_unique<NoFileDialog>();
}

}  // namespace tallowin::app
