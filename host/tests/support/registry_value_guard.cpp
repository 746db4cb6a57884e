/*
 * Lets a test change a DWORD under HKEY_CURRENT_USER while it holds a named mutex, then restores
 * the former state. The constructor takes the mutex before it reads the original, and the
 * destructor writes that back before it releases, so another guard does not mistake a test's value
 * for the original. Set, Remove and the restore all go through Write, where an empty optional
 * means deletion.
 */
#include "registry_value_guard.h"

#include <gtest/gtest.h>

#include <string>

namespace tallowin::host::testing {

namespace {

UniqueHandle AcquireNamedMutex(const std::wstring& name) {
  UniqueHandle mutex(::CreateMutexW(nullptr, FALSE, name.c_str()));
  if (mutex == nullptr) {
    ADD_FAILURE() << "CreateMutexW failed: " << ::GetLastError();
    return mutex;
  }
  // WAIT_ABANDONED also hands the mutex over: a crashed test process must not block the rest.
  ::WaitForSingleObject(mutex.get(), INFINITE);
  return mutex;
}

// Only the owning thread can release a mutex, so a guard must end on the thread that made it.
void ReleaseNamedMutex(HANDLE mutex) {
  if (mutex != nullptr) {
    ::ReleaseMutex(mutex);
  }
}

}  // namespace

// The mutex name holds the value name but not the key, so guards on equal value names under
// different keys also wait for each other.
RegistryDwordGuard::RegistryDwordGuard(const wchar_t* key, const wchar_t* value_name)
    : exclusive_access_(
          AcquireNamedMutex(std::wstring(L"Local\\TallowinTestRegistry.") + value_name)),
      key_(key),
      value_name_(value_name) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  // A missing value leaves original_ empty, and the destructor then deletes whatever the test had
  // set.
  if (::RegGetValueW(HKEY_CURRENT_USER, key, value_name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) == ERROR_SUCCESS) {
    original_ = value;
  }
}

RegistryDwordGuard::~RegistryDwordGuard() {
  Write(original_);
  ReleaseNamedMutex(exclusive_access_.get());
}

void RegistryDwordGuard::Set(DWORD value) {
  Write(value);
}

void RegistryDwordGuard::Remove() {
  Write(std::nullopt);
}

void RegistryDwordGuard::Write(std::optional<DWORD> value) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, key_, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot open the registry key";
    return;
  }
  if (value.has_value()) {
    const DWORD data = *value;
    EXPECT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key, value_name_, 0, REG_DWORD,
                                              reinterpret_cast<const BYTE*>(&data), sizeof(data)));
  } else {
    ::RegDeleteValueW(key, value_name_);
  }
  ::RegCloseKey(key);
}

}  // namespace tallowin::host::testing
