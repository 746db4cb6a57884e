/*
 * Decides whether a line may end between two neighbouring characters. breakBetween sorts the pair
 * with the small tests above it, and the first rule that applies gives the answer, so the order of
 * its checks matters. No function keeps state.
 */
#include "ui/platform/native/line_breaking.h"

#include <string_view>

#include "ui/platform/native/code_points.h"

namespace tallowin::ui::native {

namespace {

// Ideographs, kana, Hangul, CJK punctuation and full-width forms: text in which a line may break
// between any two characters.
bool isCjk(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x303F) ||
         (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xA960 && c <= 0xA97F) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

}  // namespace

bool isSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == 0x3000;
}

bool isBlank(char32_t c) {
  return isSpace(c) || c == '\r';
}

bool noLineStart(char32_t c) {
  static constexpr std::u32string_view kSet =
      U"、。，．・：；？！）」』】〕〉》｝］〙〗〟’”｠»"
      U"ーぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ"
      U"々〻ゝゞヽヾ〜゠‐–…‥％｡｣､ｰｧｨｩｪｫｬｭｮｯ"
      U").,:;!?]}%";
  return kSet.find(c) != std::u32string_view::npos;
}

bool noLineEnd(char32_t c) {
  static constexpr std::u32string_view kSet = U"「『（【〔〈《｛［〘〖〝‘“｟«｢([{";
  return kSet.find(c) != std::u32string_view::npos;
}

bool continuesCluster(char32_t c) {
  if (c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
      (c >= 0x1F3FB && c <= 0x1F3FF)) {
    return true;  // joiner, variation selectors, skin tone modifiers
  }
  return isMark(c);
}

bool breakBetween(char32_t before, char32_t after) {
  // Comes first so that no later rule can split a cluster: a space followed by U+FE0F gives no
  // break, though the space rule alone would allow one.
  if (continuesCluster(after) || before == 0x200D) {
    return false;
  }
  if (before == 0x200B) {
    return true;
  }
  // In a run of spaces only the gap after the last one counts: "a", two spaces, "b" can break just
  // before "b".
  if (isSpace(before)) {
    return !isSpace(after);
  }
  // Past this test at least one side is CJK, so "漢a" can break where "ab" cannot.
  if (!isCjk(before) && !isCjk(after)) {
    return false;
  }
  if (isSpace(after)) {
    return false;
  }
  return !noLineStart(after) && !noLineEnd(before);
}

}  // namespace tallowin::ui::native
