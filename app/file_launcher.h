#pragma once

#include <string>

namespace tallowin::app {

// Asks the system to open the file with the program registered for its kind, passing the path as
// one argument that no command interpreter parses. Does not wait for that program. Returns
// whether the system accepted the request.
bool openWithAssociatedProgram(const std::string& path);

// Opens the file as openWithAssociatedProgram does, on a thread of its own, and returns at once:
// the system's handling of the request may block (a file on a slow share, a program's start-up),
// and the caller is the window's thread. Nothing is reported back; a thread that cannot be started
// means the file is not opened, and nothing is thrown.
void openInBackground(const std::string& path);

}  // namespace tallowin::app
