#pragma once

#include <windows.h>

#include <string>

namespace tallowin::host::testing {

struct ChildOutcome {
  DWORD exit_code = 0;
  std::string standard_output;
  std::string standard_error;
};

// The full path of a file beside this test program.
std::wstring BesideTestProgram(const std::wstring& file_name);

// Runs program with exactly this command line (program name included) without a console, and
// collects its exit code and both output streams. The child inherits this process's environment.
ChildOutcome RunChild(const std::wstring& program, const std::wstring& command_line);

// Sets an environment variable for the guard's lifetime (children inherit it).
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const wchar_t* name, const wchar_t* value);
  ~ScopedEnvironmentVariable();

  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  const wchar_t* name_;
};

}  // namespace tallowin::host::testing
