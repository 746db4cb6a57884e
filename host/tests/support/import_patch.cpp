/*
 * Swaps one function pointer in the running program's import address table and puts the bound
 * pointer back at the end. FindImportSlot walks the mapped image's headers to the entry, and
 * WriteSlot changes it while its page is made writable. Only calls through this entry are
 * redirected: other modules have their own tables, and a pointer copied earlier stays as it was.
 */
#include "import_patch.h"

#include <cstring>

namespace tallowin::host::testing {

namespace {

void WriteSlot(void** slot, void* value) {
  DWORD old_protection = 0;
  ::VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &old_protection);
  *slot = value;
  ::VirtualProtect(slot, sizeof(*slot), old_protection, &old_protection);
}

// The import address table entry of dll!function in this program's image, or null.
void** FindImportSlot(const char* dll, const char* function) {
  // A null name gives the executable itself; the header offsets below are relative to this base.
  auto* const base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) {
    return nullptr;
  }
  for (auto* descriptor =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    // DLL names are compared without regard to case, function names exactly.
    if (::lstrcmpiA(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0) {
      continue;
    }
    // Both arrays run in step: the first still holds the names, while the loader has overwritten
    // the second with addresses.
    auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal has no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
        continue;
      }
      const auto* by_name =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  return nullptr;
}

}  // namespace

ImportPatch::ImportPatch(const char* dll, const char* function, void* replacement)
    : slot_(FindImportSlot(dll, function)) {
  // When no import matches, nothing is patched and applied() is false.
  if (slot_ != nullptr) {
    original_ = *slot_;
    WriteSlot(slot_, replacement);
  }
}

ImportPatch::~ImportPatch() {
  if (slot_ != nullptr) {
    WriteSlot(slot_, original_);
  }
}

}  // namespace tallowin::host::testing
