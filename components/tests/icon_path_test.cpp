/*
 * Checks how the tray icon's path is put together from the executable's folder, the engine's asset
 * folder and a relative name, and that the executable's folder is a usable full path.
 */
#include "tray/icon_path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tallowin::components {
namespace {

TEST(TrayIconPathTest, OnlyTheAssetFolderNameIsTakenFromTheEngine) {
  const struct {
    const wchar_t* asset_folder;
    const wchar_t* relative;
    const wchar_t* path;
  } cases[] = {
      {L"data\\assets", L"windows/runner/resources/app_icon.ico",
       L"C:\\Tallowin\\data\\assets\\windows\\runner\\resources\\app_icon.ico"},
      {L"D:\\elsewhere\\data\\assets", L"app_icon.ico",
       L"C:\\Tallowin\\data\\assets\\app_icon.ico"},
      {L"data/web_assets/", L"a/b.ico", L"C:\\Tallowin\\data\\web_assets\\a\\b.ico"},
      {L"assets", L"a\\b.ico", L"C:\\Tallowin\\data\\assets\\a\\b.ico"},
  };
  // For `D:\elsewhere\data\assets` only `assets` survives, placed under the executable's `data`
  // folder.
  for (const auto& resolution : cases) {
    SCOPED_TRACE(resolution.asset_folder);
    EXPECT_EQ(resolution.path,
              IconFilePath(L"C:\\Tallowin", resolution.asset_folder, resolution.relative));
  }
}

TEST(TrayIconPathTest, ExecutableFolderIsAPlainFullPath) {
  const std::wstring folder = ExecutableFolder();

  EXPECT_FALSE(folder.starts_with(L"\\\\?\\"));
  EXPECT_TRUE(std::filesystem::path(folder).is_absolute());
  // Finding this test program there proves that it is the right folder, not merely an absolute
  // one.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "tray_component_tests.exe"));
}

}  // namespace
}  // namespace tallowin::components
