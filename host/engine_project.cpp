#include "host/engine_project.h"

namespace tallowin::host {

namespace {

// The engine looks for its own assets under this name.
constexpr wchar_t kAssetFolderName[] = L"assets";

}  // namespace

EngineProject::EngineProject(const std::wstring& folder)
    : asset_folder(folder + L"\\" + kAssetFolderName),
      icu_data_file(folder + L"\\icudtl.dat"),
      module_file(folder + L"\\app.so") {}

}  // namespace tallowin::host
