/*
 * Converts strings between UTF-8 and UTF-16 with the Win32 conversion calls, each direction asking
 * first for the output length and then filling a buffer of exactly that size.
 */
#include "app/platform/win32/utf16.h"

#include <windows.h>

#include <limits>

namespace tallowin::app::win32 {

std::optional<std::wstring> toUtf16(std::string_view text) {
  if (text.empty()) {
    // The conversion call fails on a length of zero, so without this branch empty text would be
    // reported as invalid.
    return std::wstring();
  }
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  const int size = static_cast<int>(text.size());
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length == 0) {
    return std::nullopt;
  }
  // The input size is passed explicitly, so length counts no terminator.
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), length);
  return out;
}

std::string toUtf8(std::wstring_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

}  // namespace tallowin::app::win32
