// Conversions between the protocol's UTF-8 and the wide texts Windows takes.
#ifndef TALLOWIN_COMPONENTS_SHARED_WIDE_TEXT_H
#define TALLOWIN_COMPONENTS_SHARED_WIDE_TEXT_H

#include <string>
#include <string_view>

namespace tallowin::components {

std::wstring WideFromUtf8(std::string_view text);

}  // namespace tallowin::components

#endif
