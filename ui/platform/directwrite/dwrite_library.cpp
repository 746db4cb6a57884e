/*
 * Finds DirectWrite's entry point at run time and makes factories through it, reporting failure by
 * exception. createFactory takes the cached address, throws if it is null, and passes the result
 * of the call itself to check.
 */
#include "ui/platform/directwrite/dwrite_library.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace tallowin::ui::directwrite {

namespace {

using CreateFactoryFunction = HRESULT(WINAPI*)(DWRITE_FACTORY_TYPE, REFIID, IUnknown**);

// Looked up once; the library stays loaded for the process, so the address stays valid.
CreateFactoryFunction createFactoryFunction() {
  static const CreateFactoryFunction function = [] {
    const HMODULE library = ::LoadLibraryExW(L"dwrite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) {
      // This null is cached too, so a failed load is not retried and later createFactory calls
      // throw as well.
      return CreateFactoryFunction{};
    }
    return reinterpret_cast<CreateFactoryFunction>(
        reinterpret_cast<void*>(::GetProcAddress(library, "DWriteCreateFactory")));
  }();
  return function;
}

}  // namespace

void check(HRESULT result, const char* what) {
  if (FAILED(result)) {
    // Room for "0x", eight digits and the terminator: E_NOTIMPL prints as 0x80004001, 11 bytes in
    // all.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(result));
    throw std::runtime_error(std::string("DirectWrite: ") + what + " failed (" + code + ")");
  }
}

ComPtr<IDWriteFactory2> createFactory(DWRITE_FACTORY_TYPE type) {
  const CreateFactoryFunction create = createFactoryFunction();
  if (create == nullptr) {
    throw std::runtime_error("DirectWrite: dwrite.dll is not in the system folder");
  }
  ComPtr<IDWriteFactory2> factory;
  check(
      create(type, __uuidof(IDWriteFactory2), reinterpret_cast<IUnknown**>(factory.GetAddressOf())),
      "DWriteCreateFactory");
  return factory;
}

}  // namespace tallowin::ui::directwrite
