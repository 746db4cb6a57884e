/*
 * Gives Win32 handles one owner each, through a move-only wrapper whose release function is part
 * of its type. A moved-from or default wrapper holds the null handle, which is not released. The
 * small inline functions adapt the system calls to that template parameter.
 */
#pragma once

#include <windows.h>

#include <utility>

namespace tallowin::engine {

// Owns one handle and releases it with `Release` when it goes.
template <typename Handle, auto Release>
class Unique {
 public:
  Unique() = default;
  explicit Unique(Handle handle) : handle_(handle) {}
  Unique(Unique&& other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) {
      // The source is emptied before the old handle is released, so the two wrappers do not both
      // hold one handle.
      reset(std::exchange(other.handle_, Handle{}));
    }
    return *this;
  }
  ~Unique() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Handle{}; }
  // Gives up ownership without calling `Release`; the caller must free the handle.
  Handle release() { return std::exchange(handle_, Handle{}); }
  void reset(Handle handle = Handle{}) {
    if (handle_) {
      Release(handle_);
    }
    handle_ = handle;
  }

 private:
  Handle handle_{};
};

inline void destroyWindow(HWND window) {
  ::DestroyWindow(window);
}
inline void freeLibrary(HMODULE module) {
  ::FreeLibrary(module);
}
inline void deleteObject(HGDIOBJ object) {
  ::DeleteObject(object);
}
inline void deleteDc(HDC dc) {
  ::DeleteDC(dc);
}

inline void closeHandle(HANDLE handle) {
  ::CloseHandle(handle);
}

using UniqueWindow = Unique<HWND, destroyWindow>;
using UniqueHandle = Unique<HANDLE, closeHandle>;
using UniqueLibrary = Unique<HMODULE, freeLibrary>;
using UniqueFont = Unique<HFONT, deleteObject>;
using UniqueDc = Unique<HDC, deleteDc>;

// CreateFile answers INVALID_HANDLE_VALUE, not null, when it fails.
inline UniqueHandle fileHandle(HANDLE handle) {
  // INVALID_HANDLE_VALUE is not null, so unmapped it would test as true and be closed.
  return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace tallowin::engine
