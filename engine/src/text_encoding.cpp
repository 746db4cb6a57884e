/*
 * Converts text between UTF-16 and UTF-8 with two Windows calls each way, the first measuring and
 * the second filling a string of that size.
 */
#include "engine/src/text_encoding.h"

#include <windows.h>

namespace tallowin::engine {

std::string toUtf8(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  // The explicit length keeps a terminator out of the count and lets embedded nulls through. A
  // lone surrogate makes this return 0; "é" measures 2.
  const int size =
      ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(),
                            static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) {
    return {};
  }
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring toUtf16(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  // Malformed UTF-8 fails here, before anything is allocated.
  const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) {
    return {};
  }
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        out.data(), size);
  return out;
}

}  // namespace tallowin::engine
