#pragma once

#include <windows.h>

namespace tallowin::host::testing {

// Redirects this program's imported function (dll!function, as the loader bound it) to a
// replacement for the patch's lifetime, so that a test can see the calls the code under test
// makes to Windows.
class ImportPatch {
 public:
  ImportPatch(const char* dll, const char* function, void* replacement);
  ~ImportPatch();

  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  bool applied() const { return slot_ != nullptr; }
  // The function the loader bound, for a replacement that passes calls on.
  void* original() const { return original_; }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

}  // namespace tallowin::host::testing
