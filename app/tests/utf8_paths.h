#pragma once

#include <filesystem>
#include <string>

// Conversions between the UTF-8 paths of the file-system interface and std::filesystem paths,
// for tests that check the disk directly.
inline std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline std::filesystem::path pathOf(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
