/*
 * Shortens notification texts to a number of UTF-16 units, marking each cut with an ellipsis. The
 * title loses its end, while the body gives up the end of its first line before its other lines.
 */
#include "notification/balloon_text.h"

namespace tallowin::components {

namespace {

constexpr wchar_t kEllipsis = L'\u2026';

bool IsHighSurrogate(wchar_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

std::wstring ShortenWithEllipsis(std::wstring_view text, std::size_t limit) {
  if (text.size() <= limit) {
    return std::wstring(text);
  }
  if (limit == 0) {
    return {};
  }
  std::size_t kept = limit - 1;
  // A high surrogate in the last kept place would lose its partner, so it goes too and the result
  // is one unit under the limit.
  if (kept > 0 && IsHighSurrogate(text[kept - 1])) {
    --kept;
  }
  std::wstring shortened(text.substr(0, kept));
  shortened += kEllipsis;
  return shortened;
}

std::wstring FitBalloonTitle(std::wstring_view title, std::size_t limit) {
  return ShortenWithEllipsis(title, limit);
}

std::wstring FitBalloonBody(std::wstring_view body, std::size_t limit) {
  if (body.size() <= limit) {
    return std::wstring(body);
  }
  const std::size_t line_end = body.find(L'\n');
  if (line_end == std::wstring_view::npos) {
    return ShortenWithEllipsis(body, limit);
  }
  const std::wstring_view name = body.substr(0, line_end);
  const std::wstring_view other_lines = body.substr(line_end);
  // These lines include their leading line break. With a limit of 255 and 55 units here, the name
  // gets 200; the strict comparison leaves it at least one unit, enough for the ellipsis.
  if (other_lines.size() < limit) {
    return ShortenWithEllipsis(name, limit - other_lines.size()) + std::wstring(other_lines);
  }
  return kEllipsis + ShortenWithEllipsis(other_lines, limit - 1);
}

}  // namespace tallowin::components
