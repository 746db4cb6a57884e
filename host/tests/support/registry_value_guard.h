#pragma once

#include <windows.h>

#include <optional>

#include "unique_handle.h"

namespace tallowin::host::testing {

// Sets or removes a DWORD value under HKEY_CURRENT_USER and puts back what was there (or its
// absence) when the guard ends. Tests run as parallel processes that share the registry: a
// guard waits until no other guard in any process holds the value.
class RegistryDwordGuard {
 public:
  RegistryDwordGuard(const wchar_t* key, const wchar_t* value_name);
  ~RegistryDwordGuard();

  RegistryDwordGuard(const RegistryDwordGuard&) = delete;
  RegistryDwordGuard& operator=(const RegistryDwordGuard&) = delete;

  void Set(DWORD value);
  void Remove();

 private:
  void Write(std::optional<DWORD> value);

  UniqueHandle exclusive_access_;
  const wchar_t* key_;
  const wchar_t* value_name_;
  std::optional<DWORD> original_;
};

}  // namespace tallowin::host::testing
