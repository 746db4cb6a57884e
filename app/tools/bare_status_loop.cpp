// The least a Windows program can do to poll files: every N seconds, GetFileAttributesExW on each
// file of a folder, nothing else. No window, no threads besides its own. The baseline of
// scripts/measure-pass-wine.sh.
//   bare_status_loop.exe FOLDER SECONDS
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 3) {
    return 2;
  }
  const std::wstring folder = arguments[1];
  const DWORD interval = static_cast<DWORD>(std::wcstoul(arguments[2], nullptr, 10)) * 1000;
  LocalFree(arguments);

  std::vector<std::wstring> paths;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return 1;
  }
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      paths.push_back(folder + L"\\" + found.cFileName);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);

  for (;;) {
    for (const std::wstring& path : paths) {
      WIN32_FILE_ATTRIBUTE_DATA data;
      GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    }
    Sleep(interval);
  }
}
