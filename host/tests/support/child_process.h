#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace tallowin::host::testing {

struct ChildOutcome {
  DWORD exit_code = 0;
  std::string standard_output;
  std::string standard_error;
};

// The full path of a file beside this test program.
std::wstring BesideTestProgram(const std::wstring& file_name);

// A child process started with exactly this command line (program name included) and without a
// console; both its output streams are collected while it runs. It inherits this process's
// environment. A child still running when the object goes is ended.
class StartedChild {
 public:
  StartedChild(const std::wstring& program, const std::wstring& command_line);
  ~StartedChild();

  StartedChild(const StartedChild&) = delete;
  StartedChild& operator=(const StartedChild&) = delete;

  bool started() const;
  DWORD process_id() const;
  HANDLE process() const;

  // Waits for the child's end (a hung child is ended and fails the test) and its output.
  ChildOutcome Wait();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Runs the child to its end.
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
