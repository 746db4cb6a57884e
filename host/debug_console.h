#pragma once

namespace tallowin::host {

// Opens a new console and points standard output and standard error, of the C and C++ streams
// and of the UI engine, at it. Does nothing when no console can be opened.
void OpenDebugConsole();

}  // namespace tallowin::host
