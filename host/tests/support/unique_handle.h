/*
 * Gives Windows handles unique_ptr ownership; the deleter skips null and INVALID_HANDLE_VALUE, the
 * two results that mean failure.
 */
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace tallowin::host::testing {

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle);
    }
  }
};

using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

}  // namespace tallowin::host::testing
