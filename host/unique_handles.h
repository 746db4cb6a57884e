#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace tallowin::host {

// A kernel object handle, closed when it goes. Both null and INVALID_HANDLE_VALUE mean none.
struct KernelHandleCloser {
  void operator()(HANDLE handle) const noexcept {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle);
    }
  }
};
using UniqueKernelHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, KernelHandleCloser>;

// A view of a file mapping, unmapped when it goes.
struct MappedViewUnmapper {
  void operator()(void* view) const noexcept {
    if (view != nullptr) {
      ::UnmapViewOfFile(view);
    }
  }
};
using UniqueMappedView = std::unique_ptr<void, MappedViewUnmapper>;

// Memory that a Windows function allocated with LocalAlloc for its caller.
struct LocalMemoryFreer {
  void operator()(void* memory) const noexcept { ::LocalFree(memory); }
};
template <class T>
using UniqueLocalMemory = std::unique_ptr<T, LocalMemoryFreer>;

}  // namespace tallowin::host
