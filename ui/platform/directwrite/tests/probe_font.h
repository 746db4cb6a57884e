#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tallowin::ui::directwrite {

// A TrueType font of family `family` (ASCII) whose one glyph, a filled square, stands for
// `character`: a face no system has, to install while a test runs.
std::vector<std::uint8_t> makeProbeFont(const std::string& family, char16_t character);

}  // namespace tallowin::ui::directwrite
