#include "child_process.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "unique_handle.h"

namespace tallowin::host::testing {

namespace {

// A guard against a hung child, not a measurement.
constexpr DWORD kChildTimeoutMilliseconds = 60'000;

struct Pipe {
  UniqueHandle read;
  UniqueHandle write;
};

Pipe MakeInheritablePipe() {
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, &attributes, 0)) {
    ADD_FAILURE() << "CreatePipe failed: " << ::GetLastError();
    return {};
  }
  // Only the child's end is inherited.
  ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  return {UniqueHandle(read), UniqueHandle(write)};
}

std::string ReadAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(pipe, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  return text;
}

}  // namespace

std::wstring BesideTestProgram(const std::wstring& file_name) {
  std::vector<wchar_t> path(MAX_PATH);
  DWORD length = 0;
  while ((length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  std::wstring folder(path.data(), length);
  folder.erase(folder.find_last_of(L"\\/") + 1);
  return folder + file_name;
}

ChildOutcome RunChild(const std::wstring& program, const std::wstring& command_line) {
  ChildOutcome outcome;
  Pipe output = MakeInheritablePipe();
  Pipe error = MakeInheritablePipe();
  UniqueHandle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
  ::SetHandleInformation(input.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.write.get();
  startup.hStdError = error.write.get();
  PROCESS_INFORMATION process{};
  std::wstring mutable_command_line = command_line;
  if (!::CreateProcessW(program.c_str(), mutable_command_line.data(), nullptr, nullptr, TRUE,
                        DETACHED_PROCESS, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "CreateProcessW failed: " << ::GetLastError();
    return outcome;
  }
  const UniqueHandle process_handle(process.hProcess);
  const UniqueHandle thread_handle(process.hThread);
  // The child holds the write ends now; ours go, so that reading ends with the child.
  output.write.reset();
  error.write.reset();

  std::thread error_reader([&] { outcome.standard_error = ReadAll(error.read.get()); });
  outcome.standard_output = ReadAll(output.read.get());
  error_reader.join();

  if (::WaitForSingleObject(process_handle.get(), kChildTimeoutMilliseconds) != WAIT_OBJECT_0) {
    ::TerminateProcess(process_handle.get(), 255);
    ADD_FAILURE() << "the child did not end";
  }
  ::GetExitCodeProcess(process_handle.get(), &outcome.exit_code);
  return outcome;
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const wchar_t* name, const wchar_t* value)
    : name_(name) {
  ::SetEnvironmentVariableW(name, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  ::SetEnvironmentVariableW(name_, nullptr);
}

}  // namespace tallowin::host::testing
