/*
 * Turns UTF-8 bytes into code points that remember their byte range, and tells combining marks
 * from other characters. Decoding is one pass from front to back, and the ranges it yields cover
 * the input without gaps, since each step begins where the last one ended.
 */
#include "ui/platform/native/code_points.h"

#include <hb.h>

namespace tallowin::ui::native {

std::vector<CodePoint> decodeUtf8(std::string_view text) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::vector<CodePoint> out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    char32_t cp = kReplacement;
    std::size_t len = 1;
    std::size_t need = 0;
    char32_t min = 0;
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      need = 1, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, cp = b & 0x07, min = 0x10000;
    }
    // The lead byte sets how many continuation bytes follow, and each adds six bits: E2 82 AC
    // gives 0x2, then 0x82, then 0x20AC.
    if (need > 0) {
      bool ok = i + need < n;  // the lead byte and its continuation bytes are all there
      for (std::size_t k = 1; ok && k <= need; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) {
          ok = false;
        } else {
          cp = (cp << 6) | (s[i + k] & 0x3F);
        }
      }
      // `min` rejects overlong forms such as E0 80 80. On rejection `len` stays 1, so decoding
      // resumes at the very next byte.
      if (ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
        len = need + 1;
      } else {
        cp = kReplacement;
      }
    }
    out.push_back({cp, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + len)});
    i += len;
  }
  return out;
}

bool isMark(char32_t c) {
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

}  // namespace tallowin::ui::native
