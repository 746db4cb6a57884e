#pragma once

#include <string>
#include <string_view>

namespace tallowin::engine {

// UTF-16 to UTF-8 and back; invalid input gives the empty string.
std::string toUtf8(std::wstring_view text);
std::wstring toUtf16(std::string_view text);

}  // namespace tallowin::engine
