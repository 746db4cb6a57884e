#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tallowin::ui::directwrite {

// The first of `families` the system has installed, asked of GDI's font list, which the process
// has at hand already: far quicker than reading the whole DirectWrite collection.
std::optional<std::string> firstInstalledFamily(const std::vector<std::string>& families);

}  // namespace tallowin::ui::directwrite
