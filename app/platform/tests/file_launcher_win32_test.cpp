// Opening files through the shell. Only refusals are tried: a success would start a real program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/file_launcher.h"
#include "app/tests/utf8_paths.h"

using tallowin::app::openWithAssociatedProgram;

TEST(OpenWithAssociatedProgram, RefusesWhatTheShellCannotOpen) {
  const std::string missing =
      utf8(std::filesystem::temp_directory_path() / u8"tallowin no such file 日本 & x.txt");
  EXPECT_FALSE(openWithAssociatedProgram(missing));
  EXPECT_FALSE(openWithAssociatedProgram(""));
  EXPECT_FALSE(openWithAssociatedProgram("\xFF\xFE not UTF-8"));
}
