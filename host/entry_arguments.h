#pragma once

#include <string>
#include <vector>

namespace tallowin::host {

// The process's command-line arguments after the program name, split by the Windows shell's
// rules and converted to UTF-8. An argument that is not valid UTF-16 becomes an empty string.
std::vector<std::string> EntryArgumentsFromCommandLine();

}  // namespace tallowin::host
