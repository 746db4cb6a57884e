/*
 * Reads single values out of parsed JSON and writes compact JSON text. The two readers signal an
 * absent or unsuitable value by an empty result, so callers can choose a default. For writing,
 * appendJsonString escapes well-formed text itself and leaves the rest to encodeCompact; both
 * routes must agree byte for byte, so new dump options need matching escapes.
 */
#include "app/watch/json.h"

#include <limits>

namespace tallowin::app {

// The result points into `object` and holds only while that value is neither changed nor
// destroyed. If `object` is not a JSON object, find gives end() and the result is nullptr.
const Json* presentValue(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    return nullptr;
  }
  return &*it;
}

std::optional<std::int64_t> integerValue(const Json& value) {
  // Tested first because is_number_integer also holds for unsigned numbers: 9223372036854775808
  // would leave the signed read below as a negative value.
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) {
    return value.get<std::int64_t>();
  }
  return std::nullopt;
}

namespace {

// Whether `text` is well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t codepoint = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      codepoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      codepoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      codepoint = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut short by the end of the text stops here, before the loop could read past it.
    if (i + length > text.size()) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      codepoint = (codepoint << 6) | (next & 0x3F);
    }
    // The lead byte does not rule out every bad form: E0 9F BF decodes to 0x7FF, below the 0x800 a
    // three-byte form needs, and ED A0 80 to the surrogate 0xD800.
    const std::uint32_t smallest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
    if (codepoint < smallest || codepoint > 0x10FFFF ||
        (codepoint >= 0xD800 && codepoint <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  if (!isUtf8(text)) {
    out += encodeCompact(Json(std::string(text)));  // the library's own replacement
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Without the cast, where char is signed, bytes from 0x80 up would be negative and get
        // escaped as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0x0F];
          out += kHex[c & 0x0F];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string encodeCompact(const Json& value) {
  // No indentation: no white space between tokens. ensure_ascii off: UTF-8 written as itself.
  // Invalid UTF-8 in a string is replaced rather than failing the whole save.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tallowin::app
