#pragma once

#include <string>

namespace tallowin::host {

// Converts a NUL-terminated UTF-16 text to UTF-8. A null text, an empty text and a text that is
// not valid UTF-16 (an unpaired surrogate, for example) all give the empty string.
std::string WideToUtf8(const wchar_t* text);

}  // namespace tallowin::host
