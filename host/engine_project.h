#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tallowin::host {

// What the UI engine is started with. Built from one folder by appending fixed names; nothing is
// looked up on disk.
struct EngineProject {
  explicit EngineProject(const std::wstring& folder);

  std::wstring asset_folder;
  std::wstring icu_data_file;
  std::wstring module_file;
  // UTF-8; empty selects the module's default entry.
  std::string entry_point_name;
  // UTF-8.
  std::vector<std::string> entry_arguments;
  std::int32_t engine_option_1 = 0;
  std::int32_t engine_option_2 = 0;
};

}  // namespace tallowin::host
