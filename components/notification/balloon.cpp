/*
 * Builds the icon change that shows a balloon. The texts are first shortened to the shell's
 * limits, then copied into the fixed-size fields of the icon's data.
 */
#include "notification/balloon.h"

#include <algorithm>
#include <string>

#include "notification/balloon_text.h"
#include "shared/shell_icon.h"

namespace tallowin::components {

namespace {

template <std::size_t N>
void CopyText(const std::wstring& text, wchar_t (&field)[N]) {
  // Keeps one unit for the NUL: a field of 64 takes at most 63 units of text.
  const std::size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.data(), length, field);
  field[length] = L'\0';
}

}  // namespace

NOTIFYICONDATAW BalloonData(HWND owner, std::wstring_view title, std::wstring_view body,
                            bool silent) {
  // Ties the limits to the real fields (63 + 1 and 255 + 1 units). With a limit above the field's
  // room, CopyText would cut off the closing ellipsis.
  static_assert(sizeof(NOTIFYICONDATAW::szInfoTitle) / sizeof(wchar_t) == kBalloonTitleLimit + 1);
  static_assert(sizeof(NOTIFYICONDATAW::szInfo) / sizeof(wchar_t) == kBalloonBodyLimit + 1);
  NOTIFYICONDATAW data = ShellIconData(owner);
  // Replaces the flags from ShellIconData, so that the change applies to the balloon alone.
  data.uFlags = NIF_INFO;
  CopyText(FitBalloonTitle(title), data.szInfoTitle);
  CopyText(FitBalloonBody(body), data.szInfo);
  data.dwInfoFlags = NIIF_INFO | (silent ? NIIF_NOSOUND : 0);
  return data;
}

}  // namespace tallowin::components
