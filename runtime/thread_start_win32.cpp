#include <windows.h>

#include <memory>
#include <system_error>

#include "runtime/thread_stack.h"
#include "runtime/worker_pool.h"

namespace tallowin::runtime {
namespace {

struct ThreadStart {
  std::function<void()> body;
  HMODULE module;
};

DWORD WINAPI threadMain(LPVOID parameter) {
  HMODULE module = nullptr;
  {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
    module = start->module;
    try {
      start->body();
    } catch (...) {
      // Nothing can take a failure here; the thread just ends.
    }
  }
  // The system may keep an ended thread's stack until another thread ends.
  releaseUnusedStack();
  // Drops the module reference and ends the thread without returning into code that may be
  // unloaded the moment the reference is gone.
  FreeLibraryAndExitThread(module, 0);
}

}  // namespace

void startDetachedThread(std::function<void()> body) {
  auto start = std::make_unique<ThreadStart>();
  start->body = std::move(body);
  // A reference to the module holding this code, taken before the thread exists, so the module
  // cannot be unloaded under a running worker (the application module is a DLL).
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(&threadMain), &start->module)) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "GetModuleHandleExW");
  }
  HANDLE thread = CreateThread(nullptr, 0, threadMain, start.get(), 0, nullptr);
  if (!thread) {
    const DWORD error = GetLastError();
    FreeLibrary(start->module);
    throw std::system_error(static_cast<int>(error), std::system_category(), "CreateThread");
  }
  start.release();
  CloseHandle(thread);
}

}  // namespace tallowin::runtime
