#pragma once

#include <string>

#include "ui/platform/directwrite/dwrite_library.h"

namespace tallowin::ui::directwrite {

// The family the system's own font fallback (without the engine's additions) names for the
// first character of `text` after `baseFamily`, asked afresh of a factory of its own; empty
// when it names none.
std::wstring systemFallbackFamily(const std::wstring& text, const std::wstring& baseFamily);

}  // namespace tallowin::ui::directwrite
