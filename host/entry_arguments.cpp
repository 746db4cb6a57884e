/*
 * Splits the process's command line with CommandLineToArgvW and copies what follows the program
 * name into UTF-8 strings that outlive the shell's array.
 */
#include "host/entry_arguments.h"

#include <windows.h>
// windows.h first: shellapi.h builds on it.
#include <shellapi.h>

#include <memory>

#include "host/wide_to_utf8.h"

namespace tallowin::host {

namespace {

// CommandLineToArgvW returns pointers and text in one block, so a single LocalFree releases both.
struct LocalFreeDeleter {
  void operator()(wchar_t** array) const { ::LocalFree(array); }
};

}  // namespace

std::vector<std::string> EntryArgumentsFromCommandLine() {
  int count = 0;
  const std::unique_ptr<wchar_t*, LocalFreeDeleter> arguments(
      ::CommandLineToArgvW(::GetCommandLineW(), &count));
  std::vector<std::string> utf8_arguments;
  if (arguments == nullptr) {
    return utf8_arguments;
  }
  // Index 0 is the program name.
  for (int index = 1; index < count; ++index) {
    utf8_arguments.push_back(WideToUtf8(arguments.get()[index]));
  }
  return utf8_arguments;
}

}  // namespace tallowin::host
