#pragma once

namespace tallowin::ui::native {

// The line breaking rules: lines break after spaces, between any two characters of CJK text,
// and, where a word is too long for a line, between characters; closing punctuation, small kana
// and iteration marks never start a line, opening brackets never end one, and a character is
// never parted from the combining marks and joiners that follow it.

// Spaces, at which a line may end and which may hang past its edge.
bool isSpace(char32_t c);
// Spaces and carriage returns, which a line's end leaves out.
bool isBlank(char32_t c);
bool noLineStart(char32_t c);
bool noLineEnd(char32_t c);
// Whether `c` belongs to the character before it (a combining mark, a joiner, a selector).
bool continuesCluster(char32_t c);
// Whether a line may end between `before` and `after`.
bool breakBetween(char32_t before, char32_t after);

}  // namespace tallowin::ui::native
