/*
 * Turns UTF-8 into UTF-16 in two passes, the first only measuring; empty text, or text too long
 * for the int size Windows takes, gives an empty string.
 */
#include "shared/wide_text.h"

#include <windows.h>

#include <limits>

namespace tallowin::components {

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

}  // namespace tallowin::components
