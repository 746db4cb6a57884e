/*
 * Asks GDI for each family name in turn, with noteFound setting a flag at the first face reported,
 * and returns the first name found, spelled as the caller gave it.
 */
#include "ui/platform/directwrite/installed_family.h"

#include <windows.h>

#include "ui/platform/directwrite/font_generation.h"

namespace tallowin::ui::directwrite {

namespace {

int CALLBACK noteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;  // one face is enough
}

}  // namespace

std::optional<std::string> firstInstalledFamily(const std::vector<std::string>& families) {
  const HDC screen = ::GetDC(nullptr);
  if (screen == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> installed;
  for (const std::string& family : families) {
    const std::wstring name = widen(family);
    // lfFaceName holds 32 units including its null, so a name may have 31 at most. An empty name
    // would match every family.
    if (name.empty() || name.size() >= LF_FACESIZE) {
      continue;
    }
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // copy writes no terminating null; the zeroed struct supplies it.
    name.copy(wanted.lfFaceName, name.size());
    bool found = false;
    ::EnumFontFamiliesExW(screen, &wanted, noteFound, reinterpret_cast<LPARAM>(&found), 0);
    if (found) {
      installed = family;
      break;
    }
  }
  ::ReleaseDC(nullptr, screen);
  return installed;
}

}  // namespace tallowin::ui::directwrite
