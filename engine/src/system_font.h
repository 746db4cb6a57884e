#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallowin::engine {

// The file of a Japanese UI face as GDI has it, and the face's index when it is a collection.
struct FontFile {
  std::wstring face;
  std::vector<std::uint8_t> bytes;
  int index = 0;
};

// The first installed of Yu Gothic UI, Meiryo UI, Meiryo, MS Gothic and Noto Sans CJK JP.
std::optional<FontFile> loadUiFont();

}  // namespace tallowin::engine
