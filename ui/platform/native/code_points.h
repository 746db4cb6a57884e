#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tallowin::ui::native {

// One character of UTF-8 text and the bytes it came from.
struct CodePoint {
  char32_t value;
  std::uint32_t begin;  // byte offset in the text
  std::uint32_t end;
};

// Decodes UTF-8; each byte that does not start a well-formed sequence becomes U+FFFD.
std::vector<CodePoint> decodeUtf8(std::string_view text);

// A combining mark (non-spacing, spacing or enclosing): it belongs with the character before it.
bool isMark(char32_t c);

}  // namespace tallowin::ui::native
