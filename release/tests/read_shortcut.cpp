// Prints what a shortcut says, read through the shell as the program's notification set-up reads
// it: its target, its AppUserModelID and its toast activator class, one per line (empty where
// the shortcut has none). Exits with 1 when the shortcut cannot be read.
//
//   read_shortcut.exe <path of the .lnk>

#include <objbase.h>
#include <windows.h>

#include <array>
#include <cstdio>
#include <string>

#include "notification/app_identity.h"

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) {
    return {};
  }
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                        nullptr, nullptr);
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: read_shortcut <path of the .lnk>\n", stderr);
    return 2;
  }
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    return 1;
  }
  const auto facts = tallowin::components::ReadShortcut(argv[1]);
  int code = 1;
  if (facts) {
    std::wstring activator;
    if (facts->activator) {
      std::array<wchar_t, 40> text{};
      ::StringFromGUID2(*facts->activator, text.data(), static_cast<int>(text.size()));
      activator = text.data();
    }
    std::printf("%s\n%s\n%s\n", Utf8(facts->target).c_str(), Utf8(facts->app_id).c_str(),
                Utf8(activator).c_str());
    code = 0;
  }
  ::CoUninitialize();
  return code;
}
