#pragma once

#include <string>

namespace tallowin::app {

// Asks the system to open the file with the program registered for its kind, passing the path as
// one argument that no command interpreter parses. Does not wait for that program. Returns
// whether the system accepted the request.
bool openWithAssociatedProgram(const std::string& path);

}  // namespace tallowin::app
