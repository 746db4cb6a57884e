#include "host/wide_to_utf8.h"

#include <windows.h>

#include <cwchar>

namespace tallowin::host {

std::string WideToUtf8(const wchar_t* text) {
  if (text == nullptr) {
    return {};
  }
  // Measuring with the NUL included; WC_ERR_INVALID_CHARS makes invalid UTF-16 fail here, before
  // anything is allocated.
  const int measured =
      ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  const int target_length = measured - 1;
  if (measured == 0 || target_length == 0) {
    return {};
  }
  std::string utf8(static_cast<std::size_t>(target_length), '\0');
  const int converted = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text,
                                              static_cast<int>(std::wcslen(text)), utf8.data(),
                                              target_length, nullptr, nullptr);
  if (converted == 0) {
    return {};
  }
  return utf8;
}

}  // namespace tallowin::host
