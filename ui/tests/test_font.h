#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "ui/text.h"

#ifdef _WIN32
#include <windows.h>
#endif

// The font the toolkit's tests draw with: Noto Sans CJK from the system (Debian's
// fonts-noto-cjk), reached through Wine's Z: drive on Windows. TALLOWIN_TEST_FONT overrides it.
inline std::string testFontPath() {
  if (const char* path = std::getenv("TALLOWIN_TEST_FONT")) {
    return path;
  }
#ifdef _WIN32
  return "Z:/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
#else
  return "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
#endif
}

// The text engine the toolkit's tests draw with: the platform's own, over the installed fonts.
inline std::shared_ptr<tallowin::ui::TextEngine> testTextEngine() {
  return tallowin::ui::makeTextEngine();
}

// Whether the tests run under Wine, whose DirectWrite leaves out a few things Windows' does
// (kerning through GPOS, breaking inside a word too long for its line).
inline bool underWine() {
#ifdef _WIN32
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}
