/*
 * Builds a toast's XML by joining fixed markup with text supplied by the caller. The identity,
 * title and body each pass through EscapeXml first, so a quote or angle bracket in them cannot end
 * the attribute or element they sit in.
 */
#include "notification/toast_xml.h"

namespace tallowin::components {

namespace {

constexpr wchar_t kReplacement = 0xfffd;

bool IsHighSurrogate(wchar_t unit) {
  return unit >= 0xd800 && unit <= 0xdbff;
}

bool IsLowSurrogate(wchar_t unit) {
  return unit >= 0xdc00 && unit <= 0xdfff;
}

}  // namespace

std::wstring EscapeXml(std::wstring_view text) {
  std::wstring escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t unit = text[i];
    switch (unit) {
      case L'&':
        escaped += L"&amp;";
        // Goes on to the next character of the for loop; a break would reach the code below the
        // switch and append the raw character as well.
        continue;
      case L'<':
        escaped += L"&lt;";
        continue;
      case L'>':
        escaped += L"&gt;";
        continue;
      case L'"':
        escaped += L"&quot;";
        continue;
      case L'\'':
        escaped += L"&apos;";
        continue;
      case L'\n':
        escaped += L"&#10;";
        continue;
      case L'\r':
        escaped += L"&#13;";
        continue;
      case L'\t':
        escaped += L"&#9;";
        continue;
      default:
        break;
    }
    // A pair such as D83D DE00 is copied whole, and ++i steps over its low half, which the next
    // pass would otherwise replace as a lone surrogate. A high half at the very end fails the
    // bound check and becomes U+FFFD.
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      escaped += unit;
      escaped += text[++i];
    } else if (unit < 0x20 || IsHighSurrogate(unit) || IsLowSurrogate(unit) || unit == 0xfffe ||
               unit == 0xffff) {
      escaped += kReplacement;
    } else {
      escaped += unit;
    }
  }
  return escaped;
}

std::wstring ToastXml(std::wstring_view identity, std::wstring_view title, std::wstring_view body,
                      bool silent) {
  std::wstring xml = L"<toast launch=\"";
  xml += EscapeXml(identity);
  xml += L"\"><visual><binding template=\"ToastGeneric\"><text>";
  xml += EscapeXml(title);
  xml += L"</text><text>";
  xml += EscapeXml(body);
  xml += L"</text></binding></visual><audio silent=\"";
  xml += silent ? L"true" : L"false";
  xml += L"\"/></toast>";
  return xml;
}

}  // namespace tallowin::components
