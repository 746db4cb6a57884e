#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tallowin::ui::directwrite {

// UTF-8 text as DirectWrite takes it, with the way back to the source's bytes. A byte that does
// not start a well-formed sequence becomes U+FFFD.
struct Utf16Text {
  std::wstring units;
  // For each UTF-16 position, and one past the end, the source byte it starts at (both halves of
  // a surrogate pair name the character's first byte).
  std::vector<std::uint32_t> byteOf;

  // The UTF-16 position of the character that starts at or after source byte `byte`.
  std::size_t unitAt(std::size_t byte) const;
};

Utf16Text toUtf16(std::string_view text);

}  // namespace tallowin::ui::directwrite
