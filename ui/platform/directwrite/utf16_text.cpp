/*
 * Converts UTF-8 to UTF-16 while recording for each unit the source byte it came from. toUtf16
 * decodes one code point at a time and steps by the length decodeAt reports; unitAt searches the
 * recorded offsets to go from bytes to units.
 */
#include "ui/platform/directwrite/utf16_text.h"

#include <algorithm>

namespace tallowin::ui::directwrite {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `i` and its length in bytes; ill-formed input reads as U+FFFD of one byte.
char32_t decodeAt(std::string_view text, std::size_t i, std::size_t& length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char lead = s[i];
  // Set before any check, so a rejected byte is skipped alone and the loop in toUtf16 always
  // advances.
  length = 1;
  if (lead < 0x80) {
    return lead;
  }
  std::size_t need = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return kReplacement;
  }
  if (i + need >= text.size()) {  // the sequence is cut short
    return kReplacement;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) {
      return kReplacement;
    }
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 gives 0, below 0x800) and surrogates (ED A0 80 gives 0xD800).
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return kReplacement;
  }
  length = need + 1;
  return cp;
}

}  // namespace

std::size_t Utf16Text::unitAt(std::size_t byte) const {
  // Needs byteOf in ascending order. For "a😀b" it is 0, 1, 1, 5, 6: byte 1 finds unit 1, the
  // pair's first half, and byte 3 finds unit 3, the b.
  const auto it = std::lower_bound(byteOf.begin(), byteOf.end(), static_cast<std::uint32_t>(byte));
  return it == byteOf.end() ? units.size() : static_cast<std::size_t>(it - byteOf.begin());
}

Utf16Text toUtf16(std::string_view text) {
  Utf16Text out;
  out.units.reserve(text.size());
  out.byteOf.reserve(text.size() + 1);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t length = 1;
    const char32_t cp = decodeAt(text, i, length);
    const auto at = static_cast<std::uint32_t>(i);
    if (cp >= 0x10000) {
      // U+1F600 becomes 0xD83D 0xDE00.
      out.units.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.units.push_back(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      out.byteOf.push_back(at);
      out.byteOf.push_back(at);
    } else {
      out.units.push_back(static_cast<wchar_t>(cp));
      out.byteOf.push_back(at);
    }
    i += length;
  }
  out.byteOf.push_back(static_cast<std::uint32_t>(text.size()));
  return out;
}

}  // namespace tallowin::ui::directwrite
