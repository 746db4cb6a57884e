// A small valid .ico file, written where a test needs one.
#ifndef TALLOWIN_COMPONENTS_TESTS_SUPPORT_ICON_FILE_H
#define TALLOWIN_COMPONENTS_TESTS_SUPPORT_ICON_FILE_H

#include <filesystem>

namespace tallowin::components::testing {

// One 16 x 16 image of 32 bits per pixel.
void WriteIconFile(const std::filesystem::path& file);

// A folder that is removed with everything in it when the object goes.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(std::filesystem::path folder);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tallowin::components::testing

#endif
