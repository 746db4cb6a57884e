// Owning wrappers for the Win32 handles the components hold.
#ifndef TALLOWIN_COMPONENTS_SHARED_UNIQUE_HANDLES_H
#define TALLOWIN_COMPONENTS_SHARED_UNIQUE_HANDLES_H

#include <windows.h>

#include <memory>
#include <type_traits>

namespace tallowin::components {

// The destroying function is a template argument, so the deleter stores nothing and a handle
// cannot be released by another type's function. The function's result is dropped.
template <class Handle, BOOL(WINAPI* Destroy)(Handle)>
struct HandleDeleter {
  void operator()(Handle handle) const noexcept {
    if (handle != nullptr) {
      Destroy(handle);
    }
  }
};

// unique_ptr adds the pointer itself, so the handle type loses its own first; otherwise it would
// hold a pointer to a handle.
template <class Handle, BOOL(WINAPI* Destroy)(Handle)>
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<Handle>, HandleDeleter<Handle, Destroy>>;

using UniqueIcon = UniqueHandle<HICON, &::DestroyIcon>;
using UniqueMenu = UniqueHandle<HMENU, &::DestroyMenu>;
using UniqueLibrary = UniqueHandle<HMODULE, &::FreeLibrary>;
using UniqueFile = UniqueHandle<HANDLE, &::CloseHandle>;
using UniqueGdiObject = UniqueHandle<HGDIOBJ, &::DeleteObject>;

}  // namespace tallowin::components

#endif
