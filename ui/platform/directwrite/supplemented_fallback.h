#pragma once

#include <vector>

#include "ui/platform/directwrite/dwrite_library.h"

namespace tallowin::ui::directwrite {

// A font fallback for systems whose fallback builder cannot take in the system's own mappings
// (Wine's AddMappings is not implemented), and whose fallback knows less: runs of emoji go to
// the first of `emoji` that has them; the rest to `system`, except where it names no face or
// would part a letter from its combining marks: such a letter with its marks goes to the first
// of `general` that has them all.
ComPtr<IDWriteFontFallback> makeSupplementedFallback(
    ComPtr<IDWriteFontFallback> system, std::vector<ComPtr<IDWriteFontFamily>> emoji,
    std::vector<ComPtr<IDWriteFontFamily>> general);

// Whether `c` lies in the ranges emoji fall back in (emoji, and the joiners and selectors that
// hold a sequence together).
bool inEmojiRanges(char32_t c);

// Whether `c` is a combining mark of the Latin, Greek and Cyrillic kind (one that may stand on
// a letter of any script and that a face may lack while it has the letter).
bool isCombiningMark(char32_t c);

}  // namespace tallowin::ui::directwrite
