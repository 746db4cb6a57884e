#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tallowin::ui {

// Where pictures for a person to look at go: beside the test program, inside the build folder,
// whatever folder the test was started from.
inline std::string picturePath(const std::string& name) {
  const auto folder = std::filesystem::absolute(testing::internal::GetArgvs().at(0)).parent_path();
  return (folder / name).string();
}

}  // namespace tallowin::ui
