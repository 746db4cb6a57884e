#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tallowin::engine {

// A font file's bytes: the file mapped read-only where it can be found (shared with every other
// program that maps it, and never counted as this program's own memory), else a copy from GDI.
class FontBytes {
 public:
  virtual ~FontBytes() = default;
  virtual std::span<const std::uint8_t> bytes() const = 0;
};

// The file of a Japanese UI face as GDI has it, and the face's index when it is a collection.
struct FontFile {
  std::wstring face;
  std::shared_ptr<const FontBytes> data;
  int index = 0;

  std::span<const std::uint8_t> bytes() const { return data->bytes(); }
};

// The first installed of Yu Gothic UI, Meiryo UI, Meiryo, MS Gothic and Noto Sans CJK JP.
std::optional<FontFile> loadUiFont();

}  // namespace tallowin::engine
