/*
 * Runs a child process with its standard output and error redirected into two pipes, drains each
 * pipe on its own thread, and hands back both texts with the exit code. The constructor launches
 * the child and then the readers. Wait joins the readers before it copies the strings they fill,
 * so nothing here reads those strings while they are still being written. The destructor kills a
 * child nobody waited for and goes through Wait as well, because destroying a std::thread that was
 * not joined ends the program.
 */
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

// A failed CreatePipe records a test failure and gives a pair of null handles.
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

// ReadFile blocks until data arrives and fails with a broken pipe once the last write end is
// closed and the pipe is empty; that ends the loop. The bytes are kept as they come, without
// newline or encoding conversion.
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
  // A result equal to the buffer size means the path was cut off, so the buffer doubles (260, 520,
  // 1040) until the path fits.
  while ((length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  std::wstring folder(path.data(), length);
  folder.erase(folder.find_last_of(L"\\/") + 1);
  return folder + file_name;
}

struct StartedChild::State {
  Pipe output;
  Pipe error;
  UniqueHandle process;
  UniqueHandle thread;
  DWORD process_id = 0;
  std::string standard_output;
  std::string standard_error;
  // Two readers, because a child blocked on one full pipe would never get to close the other if
  // they were read in turn.
  std::thread output_reader;
  std::thread error_reader;
  // Set by the first Wait; later calls skip the joins and return the same result.
  bool waited = false;
};

StartedChild::StartedChild(const std::wstring& program, const std::wstring& command_line)
    : state_(std::make_unique<State>()) {
  state_->output = MakeInheritablePipe();
  state_->error = MakeInheritablePipe();
  // STARTF_USESTDHANDLES replaces all three streams, so input needs a handle too. A child that
  // reads from NUL gets end of file at once instead of waiting.
  UniqueHandle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
  ::SetHandleInformation(input.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = state_->output.write.get();
  startup.hStdError = state_->error.write.get();
  PROCESS_INFORMATION process{};
  // CreateProcessW may write to the command line buffer, so it gets a copy.
  std::wstring mutable_command_line = command_line;
  if (!::CreateProcessW(program.c_str(), mutable_command_line.data(), nullptr, nullptr, TRUE,
                        DETACHED_PROCESS, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "CreateProcessW failed: " << ::GetLastError();
    return;
  }
  state_->process.reset(process.hProcess);
  state_->thread.reset(process.hThread);
  state_->process_id = process.dwProcessId;
  // The child holds the write ends now; ours go, so that reading ends with the child.
  state_->output.write.reset();
  state_->error.write.reset();
  // The readers hold the heap-allocated State, which is freed only after Wait has joined them.
  State* state = state_.get();
  state_->output_reader =
      std::thread([state] { state->standard_output = ReadAll(state->output.read.get()); });
  state_->error_reader =
      std::thread([state] { state->standard_error = ReadAll(state->error.read.get()); });
}

StartedChild::~StartedChild() {
  if (started() && !state_->waited) {
    ::TerminateProcess(state_->process.get(), 255);
    Wait();
  }
}

bool StartedChild::started() const {
  return state_->process != nullptr;
}

DWORD StartedChild::process_id() const {
  return state_->process_id;
}

HANDLE StartedChild::process() const {
  return state_->process.get();
}

ChildOutcome StartedChild::Wait() {
  ChildOutcome outcome;
  if (!started()) {
    // A child that never started gives exit code 0 and empty texts; started() tells this apart
    // from a successful run.
    return outcome;
  }
  if (!state_->waited) {
    state_->waited = true;
    // Killing a hung child closes its write ends, without which the joins below could block.
    if (::WaitForSingleObject(state_->process.get(), kChildTimeoutMilliseconds) != WAIT_OBJECT_0) {
      ::TerminateProcess(state_->process.get(), 255);
      ADD_FAILURE() << "the child did not end";
    }
    state_->output_reader.join();
    state_->error_reader.join();
  }
  ::GetExitCodeProcess(state_->process.get(), &outcome.exit_code);
  outcome.standard_output = state_->standard_output;
  outcome.standard_error = state_->standard_error;
  return outcome;
}

ChildOutcome RunChild(const std::wstring& program, const std::wstring& command_line) {
  StartedChild child(program, command_line);
  return child.Wait();
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const wchar_t* name, const wchar_t* value)
    : name_(name) {
  ::SetEnvironmentVariableW(name, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  ::SetEnvironmentVariableW(name_, nullptr);
}

}  // namespace tallowin::host::testing
