#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallowin::app::win32 {

// UTF-8 to UTF-16 for wide Win32 calls; nothing when the text is not valid UTF-8.
std::optional<std::wstring> toUtf16(std::string_view text);

// UTF-16 from Win32 back to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::wstring_view text);

}  // namespace tallowin::app::win32
