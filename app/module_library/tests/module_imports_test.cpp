// The application module imports only libraries Windows always takes from its own folder: the
// engine loads the module's dependencies from beside it first, where a planted copy of any other
// library would be found. DirectWrite and the other such system libraries are loaded at run time
// from the system folder instead.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// The names of the libraries `path` imports at load time, lower case.
std::vector<std::string> importedLibraries(const char* path) {
  std::vector<std::string> names;
  // Mapped as an image without running or resolving anything.
  const HMODULE image = ::LoadLibraryExA(path, nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (image == nullptr) {
    return names;
  }
  const auto* base = reinterpret_cast<const unsigned char*>(image);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress != 0) {
    for (const auto* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
      std::string name(reinterpret_cast<const char*>(base + entry->Name));
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      names.push_back(std::move(name));
    }
  }
  ::FreeLibrary(image);
  return names;
}

TEST(ModuleImports, OnlyLibrariesWindowsAlwaysLoadsFromItsOwnFolder) {
  const std::vector<std::string> known = {"advapi32.dll", "comdlg32.dll", "gdi32.dll",
                                          "kernel32.dll", "msvcrt.dll",   "ole32.dll",
                                          "shell32.dll",  "user32.dll"};
  const std::vector<std::string> imported = importedLibraries(TALLOWIN_APP_MODULE);
  ASSERT_FALSE(imported.empty());
  for (const std::string& library : imported) {
    EXPECT_TRUE(std::find(known.begin(), known.end(), library) != known.end()) << library;
  }
}

}  // namespace
